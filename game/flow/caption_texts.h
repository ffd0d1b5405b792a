#pragma once
// The captions of the sounds that carry the game, in the seven text sets of texts.h and
// chosen by the level's rule (English, then the set of the device's language). Short, in
// brackets, as captions are read at a glance; the siren's say the side it comes from.
#include <array>
#include <string_view>
#include <vector>

#include "game/flow/texts.h"

namespace nw {

// What a caption is for. The siren has one per side; the rest one each.
enum class CaptionKind {
    SirenLeft,
    SirenRight,
    SirenBehind,
    SirenAhead,
    Heartbeat,
    Scream,
    Footsteps,
    Door,
    Padlock,
    Generator,
    WellWheel,
    Boards,
    Count
};

using CaptionTexts = std::array<std::string_view, static_cast<std::size_t>(CaptionKind::Count)>;

inline constexpr std::array<CaptionTexts, 7> kCaptionTexts = {{
    // English
    {"[Siren, to the left]", "[Siren, to the right]", "[Siren, behind you]", "[Siren, ahead]",
     "[Heartbeat grows louder]", "[The monster screams]", "[Your footsteps]",
     "[A door rattles shut]", "[Padlock clicks open]", "[Generator starts]", "[Well wheel creaks]",
     "[Boards break]"},
    // Russian
    {"[Сирена слева]", "[Сирена справа]", "[Сирена сзади]", "[Сирена впереди]",
     "[Сердце бьётся всё громче]", "[Крик монстра]", "[Ваши шаги]", "[Дверь дребезжит]",
     "[Замок открылся]", "[Генератор запустился]", "[Скрипит колесо колодца]", "[Доски ломаются]"},
    // German
    {"[Sirene, links]", "[Sirene, rechts]", "[Sirene, hinter dir]", "[Sirene, vor dir]",
     "[Herzschlag wird lauter]", "[Das Monster schreit]", "[Deine Schritte]", "[Eine Tür rüttelt]",
     "[Vorhängeschloss springt auf]", "[Generator springt an]", "[Brunnenrad knarrt]",
     "[Bretter brechen]"},
    // Japanese
    {"[左からサイレン]", "[右からサイレン]", "[後ろからサイレン]", "[前からサイレン]",
     "[心臓の鼓動が強くなる]", "[怪物の叫び声]", "[自分の足音]", "[ドアがガタガタ鳴る]",
     "[南京錠が開く]", "[発電機が始動する]", "[井戸の車輪がきしむ]", "[板が割れる]"},
    // Korean
    {"[왼쪽에서 사이렌]", "[오른쪽에서 사이렌]", "[뒤에서 사이렌]", "[앞에서 사이렌]",
     "[심장 박동이 커진다]", "[괴물의 비명]", "[내 발소리]", "[문이 덜컹거린다]",
     "[자물쇠가 열린다]", "[발전기가 켜진다]", "[우물 바퀴가 삐걱거린다]", "[판자가 부서진다]"},
    // French
    {"[Sirène, à gauche]", "[Sirène, à droite]", "[Sirène, derrière vous]", "[Sirène, devant]",
     "[Le cœur bat plus fort]", "[Le monstre hurle]", "[Vos pas]", "[Une porte claque]",
     "[Le cadenas s'ouvre]", "[Le générateur démarre]", "[La roue du puits grince]",
     "[Des planches se brisent]"},
    // Polish
    {"[Syrena, z lewej]", "[Syrena, z prawej]", "[Syrena, z tyłu]", "[Syrena, z przodu]",
     "[Serce bije coraz głośniej]", "[Krzyk potwora]", "[Twoje kroki]", "[Drzwi grzechoczą]",
     "[Kłódka się otwiera]", "[Generator rusza]", "[Skrzypi koło studni]", "[Deski pękają]"},
}};

inline std::string_view captionText(TextSet set, CaptionKind kind) {
    return kCaptionTexts[static_cast<std::size_t>(set)][static_cast<std::size_t>(kind)];
}

// Every caption of every set, for the glyph coverage test.
inline std::vector<std::string_view> everyCaptionText() {
    std::vector<std::string_view> out;
    for (const CaptionTexts& set : kCaptionTexts)
        for (std::string_view s : set) out.push_back(s);
    return out;
}

}  // namespace nw
