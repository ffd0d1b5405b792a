#pragma once
// The twelve carried items. Each is its own component class over the shared core; its
// describe() lists its fields in the member's own documented order.
//
// Chapter one: podborKey, podborAutokey, podborBolt, podborCanistra, podborElectro,
// podborMont, podborStone. Chapter two: podborCanistra2, podborKey2, podborKran,
// podborLopata, podborSecator. No item checks itself or the other chapter's group.
#include "game/items/CarriedItem.h"

namespace nw {

class Collider;

// Door key: handling A, pose (202, -65, -75).
class podborKey : public CarriedItem {
  public:
    podborKey();
    GameObject* bolt = nullptr;
    GameObject* stone = nullptr;
    GameObject* electro = nullptr;
    GameObject* Canistra = nullptr;
    GameObject* Autokey = nullptr;
    GameObject* Mont = nullptr;
    static void describe(FieldTable<podborKey>& t);

  protected:
    bool busy() const override;
};

// Car key: handling B, pose (55, 135, 115); stays put until dropped once.
class podborAutokey : public CarriedItem {
  public:
    podborAutokey();
    GameObject* key = nullptr;
    GameObject* stone = nullptr;
    GameObject* electro = nullptr;
    GameObject* Canistra = nullptr;
    GameObject* bolt = nullptr;
    GameObject* Mont = nullptr;
    static void describe(FieldTable<podborAutokey>& t);

  protected:
    bool busy() const override;
    void takeFirst() override;
    void takeAfterHide() override;
    void dropRelease() override;
};

// Bolt: handling A, pose (-44, -63, -138); the chain's `bolt` follows it.
class podborBolt : public CarriedItem {
  public:
    podborBolt();
    GameObject* key = nullptr;
    GameObject* stone = nullptr;
    GameObject* electro = nullptr;
    GameObject* Canistra = nullptr;
    GameObject* Autokey = nullptr;
    GameObject* Mont = nullptr;
    GameObject* cepo4ka = nullptr;  // the chain (cepo4ka)
    static void describe(FieldTable<podborBolt>& t);

  protected:
    bool busy() const override;
    void takeFirst() override;
    void dropFirst() override;
};

// Fuel canister: handling A, pose (18, 229, 11); small in the hand.
class podborCanistra : public CarriedItem {
  public:
    podborCanistra();
    GameObject* PlayerReal = nullptr;  // the player's object; not used
    GameObject* key = nullptr;
    GameObject* stone = nullptr;
    GameObject* bolt = nullptr;
    GameObject* electro = nullptr;
    GameObject* Autokey = nullptr;
    GameObject* Mont = nullptr;
    static void describe(FieldTable<podborCanistra>& t);

  protected:
    bool busy() const override;
    void takeFirst() override;
    void dropFirst() override;
    void enterExtra(Collider& other) override;
};

// Electrical part: handling A, pose (10, -106, 17).
class podborElectro : public CarriedItem {
  public:
    podborElectro();
    GameObject* key = nullptr;
    GameObject* stone = nullptr;
    GameObject* bolt = nullptr;
    GameObject* Canistra = nullptr;
    GameObject* Autokey = nullptr;
    GameObject* Mont = nullptr;
    static void describe(FieldTable<podborElectro>& t);

  protected:
    bool busy() const override;
    void takeFirst() override;
};

// Crowbar: handling A, pose (-2.897, 162, 12.788); the boards' `Montbool` follow it.
class podborMont : public CarriedItem {
  public:
    podborMont();
    GameObject* key = nullptr;
    GameObject* stone = nullptr;
    GameObject* electro = nullptr;
    GameObject* Canistra = nullptr;
    GameObject* Autokey = nullptr;
    GameObject* bolt = nullptr;
    GameObject* doska = nullptr;   // board with Doski
    GameObject* doska1 = nullptr;  // board with Doski1
    GameObject* doska2 = nullptr;  // board with Doski2
    static void describe(FieldTable<podborMont>& t);

  protected:
    bool busy() const override;
    void takeFirst() override;
    void takeAfterReset() override;
    void dropFirst() override;
    void dropRelease() override;

  private:
    void markBoards(bool on);
};

// Stone: handling A, keeps its own rotation; breaks the grate ("Reshotka").
class podborStone : public CarriedItem {
  public:
    podborStone();
    Collider* playerReal = nullptr;  // the player's body collider
    GameObject* key = nullptr;
    GameObject* bolt = nullptr;
    GameObject* electro = nullptr;
    GameObject* Canistra = nullptr;
    GameObject* Autokey = nullptr;
    GameObject* Mont = nullptr;
    Rigidbody* resh = nullptr;  // the grate's four bars, kinematic until it breaks
    Rigidbody* resh1 = nullptr;
    Rigidbody* resh2 = nullptr;
    Rigidbody* resh3 = nullptr;
    AudioSource* crash = nullptr;  // the breaking sound
    Collider* reshCol = nullptr;   // the bars' colliders
    Collider* reshCol1 = nullptr;
    Collider* reshCol2 = nullptr;
    Collider* reshCol3 = nullptr;
    static void describe(FieldTable<podborStone>& t);

    void onCreate() override;

  protected:
    bool busy() const override;
    void enterExtra(Collider& other) override;
};

// Chapter-two canister: handling A, pose (18, 229, 11); used up by the generator.
class podborCanistra2 : public CarriedItem {
  public:
    podborCanistra2();
    GameObject* Lopata = nullptr;
    GameObject* Key2 = nullptr;
    GameObject* Secator = nullptr;
    GameObject* Kran = nullptr;
    static void describe(FieldTable<podborCanistra2>& t);

  protected:
    bool busy() const override;
    void takeFirst() override;
    void dropFirst() override;
    void enterExtra(Collider& other) override;
};

// Chapter-two key: handling C, pose (202, -65, -75); offered once the rope is cut.
class podborKey2 : public CarriedItem {
  public:
    podborKey2();
    GameObject* Secator = nullptr;
    GameObject* Kran = nullptr;
    GameObject* Lopata = nullptr;
    GameObject* Canistra = nullptr;
    GameObject* verevka = nullptr;  // the rope (verevka); its StartKey gates the take
    static void describe(FieldTable<podborKey2>& t);

  protected:
    bool busy() const override;
    bool offered() const override;
    void takeAfterReset() override;
    void dropRelease() override;
};

// Crank: handling B, pose (-2.859, -297.89, -105.969); used up by the well.
class podborKran : public CarriedItem {
  public:
    podborKran();
    GameObject* lopata = nullptr;
    GameObject* Secator = nullptr;
    GameObject* key = nullptr;
    GameObject* Canistra = nullptr;
    bool takeKran = false;  // from a take to the next drop; the well reads it
    static void describe(FieldTable<podborKran>& t);

  protected:
    bool busy() const override;
    void takeFirst() override;
    void takeAfterHide() override;
    void takeLast() override;
    void dropRelease() override;
    void dropLast() override;
};

// Shovel: handling A, pose (-67.554, 238.73, 156.591).
class podborLopata : public CarriedItem {
  public:
    podborLopata();
    GameObject* kran = nullptr;
    GameObject* Secator = nullptr;
    GameObject* key = nullptr;
    GameObject* Canistra = nullptr;
    static void describe(FieldTable<podborLopata>& t);

  protected:
    bool busy() const override;
    void takeFirst() override;
    void dropFirst() override;
};

// Pruning shears: handling B, pose (47.915, -135.946, 36.899).
class podborSecator : public CarriedItem {
  public:
    podborSecator();
    GameObject* lopata = nullptr;
    GameObject* Kran = nullptr;
    GameObject* key = nullptr;
    GameObject* Canistra = nullptr;
    bool takeKran = false;  // from a take to the next drop
    static void describe(FieldTable<podborSecator>& t);

  protected:
    bool busy() const override;
    void takeFirst() override;
    void takeAfterHide() override;
    void takeLast() override;
    void dropRelease() override;
    void dropLast() override;
};

}  // namespace nw
