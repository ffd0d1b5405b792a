#pragma once
// The user interface: canvases of anchored widgets (images, texts, sliders, buttons, the
// virtual joystick) drawn over the 3D view, and pointer dispatch for touch and mouse.
//
// A canvas is a scene object with a Canvas component; its widgets are its descendants (any
// depth) and draw in hierarchy order: parents before children, siblings in order, so the
// last drawn is on top and gets the pointer first. A widget follows its object's activation
// and its components' enabled flags; an object whose Image is disabled is hidden and catches
// nothing (that is how buttons are shown and hidden).
//
// Layout is in reference pixels: the canvas is referenceResolution.y (1080) high and as wide
// as the screen's aspect makes it (matched by height), then scaled by screen height / 1080.
// A screen narrower than 4:3 (a window turned upright) is matched by width instead: the
// canvas is 4:3 of 1080 (1440) wide and as high as the screen's aspect makes it.
// A RectTransform places its object in the parent's rectangle: anchorMin/anchorMax are
// fractions of the parent, sizeDelta is added to the anchored size, the object's
// Transform::localPosition() x, y is the offset of its pivot from the anchor point, and its
// localScale x, y scales the rectangle about the pivot. Objects without one fill the parent.
//
// Pointers: presses and releases, the mouse as pointer -1 and touches from 0, in screen
// pixels with the origin at the bottom left, are dispatched in beginFrame() to the top
// widget under the pointer that catches them: an Image with raycastTarget, or any enabled
// component with pointer hooks (Button, Slider, VirtualJoystick, or a game component such
// as the touch-look area). Every pointer-hook component of that object gets the press; the
// release goes to the same object's components even if the pointer moved off it (intended:
// a drag on the look area that ends over a button must not leave the look area pressed).
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/screen_tint.h"
#include "engine/core/system.h"
#include "engine/ui/sprite.h"

namespace nw {

// The narrowest screen shape canvases are matched by height on (see above).
inline constexpr float kNarrowestCanvasAspect = 4.0f / 3.0f;

enum class FillMethod { None, Horizontal, Vertical, Radial };
enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class AxisOptions { Both, Horizontal, Vertical };

}  // namespace nw

NW_ENUM_FIELD(nw::FillMethod, {{"none", nw::FillMethod::None},
                               {"horizontal", nw::FillMethod::Horizontal},
                               {"vertical", nw::FillMethod::Vertical},
                               {"radial", nw::FillMethod::Radial}});
NW_ENUM_FIELD(nw::TextAlignment, {{"upperLeft", nw::TextAlignment::UpperLeft},
                                  {"upperCenter", nw::TextAlignment::UpperCenter},
                                  {"upperRight", nw::TextAlignment::UpperRight},
                                  {"middleLeft", nw::TextAlignment::MiddleLeft},
                                  {"middleCenter", nw::TextAlignment::MiddleCenter},
                                  {"middleRight", nw::TextAlignment::MiddleRight},
                                  {"lowerLeft", nw::TextAlignment::LowerLeft},
                                  {"lowerCenter", nw::TextAlignment::LowerCenter},
                                  {"lowerRight", nw::TextAlignment::LowerRight}});
NW_ENUM_FIELD(nw::AxisOptions, {{"both", nw::AxisOptions::Both},
                                {"horizontal", nw::AxisOptions::Horizontal},
                                {"vertical", nw::AxisOptions::Vertical}});

namespace nw {

class Engine;
class UiSystem;

// A rectangle in screen pixels (origin bottom left) or reference pixels.
struct UiRect {
    vec2 min{0, 0}, max{0, 0};
    vec2 size() const { return max - min; }
    vec2 centre() const { return (min + max) * 0.5f; }
    bool contains(vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
    bool operator==(const UiRect&) const = default;
};

// The base of every interface component: the system writes each one's screen rectangle
// and canvas scale during layout.
class UiElement : public Component {
  public:
    static constexpr bool kUiElement = true;  // marks every element's hooks (kHookUiElement)
    enum class Kind { Canvas, Rect, Image, Text, Slider, Button, Joystick };
    virtual Kind uiKind() const = 0;
    // Screen rectangle from the latest layout (this frame's, once beginFrame has run).
    const UiRect& screenRect() const { return screenRect_; }
    float canvasScale() const { return canvasScale_; }
    // While a press of this object's is held: the pointer's position this frame.
    virtual void pointerDrag(const PointerEvent& /*e*/) {}

  private:
    friend class UiSystem;
    UiRect screenRect_;
    float canvasScale_ = 1;
};

// "Canvas": the root of a tree of widgets. Its enabled flag hides the whole canvas.
class Canvas : public UiElement {
  public:
    Kind uiKind() const override { return Kind::Canvas; }
    static void describe(FieldTable<Canvas>& t);
    void onEnable() override;
    void onDisable() override;

    vec2 referenceResolution{1920, 1080};
    int sortOrder = 0;  // higher canvases draw on top
};

// "RectTransform": an anchored rectangle in reference pixels.
class RectTransform : public UiElement {
  public:
    Kind uiKind() const override { return Kind::Rect; }
    static void describe(FieldTable<RectTransform>& t);

    vec2 anchoredPosition() const;  // the transform's local x, y
    void setAnchoredPosition(vec2 p);

    vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};  // fractions of the parent rectangle
    vec2 pivot{0.5f, 0.5f};                             // fraction of this rectangle
    vec2 sizeDelta{100, 100};  // reference pixels added to the anchored size
};

// "Image": a sprite (or a plain rectangle) tinted by a colour. Its enabled flag shows and
// hides it; a hidden image also hides its object from the pointer.
class Image : public UiElement {
  public:
    Kind uiKind() const override { return Kind::Image; }
    static void describe(FieldTable<Image>& t);

    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    // Always within 0..1: the stamina bar counts on the clamp.
    float fillAmount() const;
    void setFillAmount(float v);
    FillMethod fillMethod() const { return fillMethod_; }
    void setFillMethod(FillMethod m) { fillMethod_ = m; }
    Sprite* sprite() const { return sprite_; }
    void setSprite(Sprite* s) { sprite_ = s; }
    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool on) { raycastTarget_ = on; }

  private:
    Color color_{1, 1, 1, 1};
    Sprite* sprite_ = nullptr;  // null: a plain rectangle
    float fillAmount_ = 1;
    FillMethod fillMethod_ = FillMethod::None;
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right,
    // 2 top, 3 left, turning clockwise unless fillClockwise is false.
    int fillOrigin_ = 0;
    bool fillClockwise_ = true;
    bool preserveAspect_ = false;
    // Off by default: a fully transparent fade panel must not swallow taps. Panels meant to
    // block the widgets behind them turn it on.
    bool raycastTarget_ = false;
    friend class UiSystem;
};

// "Text": a UTF-8 label in the rectangle, wrapped at word (and CJK character) boundaries.
class Text : public UiElement {
  public:
    Kind uiKind() const override { return Kind::Text; }
    static void describe(FieldTable<Text>& t);

    const std::string& text() const { return text_; }
    void setText(std::string_view s);
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    float fontSize() const { return fontSize_; }
    void setFontSize(float s);
    TextAlignment alignment() const { return alignment_; }
    void setAlignment(TextAlignment a);

  private:
    friend class UiSystem;
    std::string text_;
    Color color_{0.92f, 0.93f, 0.95f, 1};
    float fontSize_ = 40;  // reference pixels
    TextAlignment alignment_ = TextAlignment::MiddleCenter;
    bool wrap_ = true;
    bool bold_ = false;
    bool shadow_ = true;  // a soft dark drop shadow, for legibility over the night scene

    // Layout cache, rebuilt when the text, its style, its rectangle or the scale change.
    struct Placed {
        int glyph;
        vec2 pen;  // screen pixels from the rectangle's lower left corner
    };
    std::vector<Placed> placed_;
    std::vector<char32_t> chars_;
    bool dirty_ = true;
    vec2 laidSize_{-1, -1};
    int laidPixels_ = 0;
};

// "Slider": a track with a draggable handle; value in minValue..maxValue.
class Slider : public UiElement {
  public:
    Kind uiKind() const override { return Kind::Slider; }
    static void describe(FieldTable<Slider>& t);
    void onEnable() override;
    void onDisable() override;
    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void pointerDrag(const PointerEvent& e) override;

    float value() const { return value_; }
    // Clamped to the range (and rounded when wholeNumbers); calls onValueChanged on change.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    bool interactable() const { return interactable_; }
    // A twentieth of the range up (+1) or down (-1), a whole number at least with
    // wholeNumbers: how a gamepad moves it.
    void step(int direction);
    bool dragging() const { return pointer_.has_value(); }

  private:
    float normalize(float v) const;
    float minValue_ = 0, maxValue_ = 1, value_ = 0;
    bool wholeNumbers_ = false;
    bool interactable_ = true;
    Handler onValueChanged_;
    std::optional<int> pointer_;
};

// "Button": taps (press and release over it) call each onClick handler once, in order.
class Button : public UiElement {
  public:
    Kind uiKind() const override { return Kind::Button; }
    static void describe(FieldTable<Button>& t);
    void onDisable() override { pointer_.reset(); }
    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;

    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }
    bool pressed() const { return pointer_.has_value(); }
    const std::vector<Handler>& onClick() const { return onClick_; }
    // Calls the handlers as a tap would (keyboard shortcuts, tools).
    void click();

  private:
    bool visible() const;
    std::vector<Handler> onClick_;
    bool interactable_ = true;
    std::optional<int> pointer_;
};

// "FocusGroup": makes the buttons and sliders under its object reachable with a gamepad
// while it shows. The d-pad (or a flick of the left stick) moves the focus to the nearest
// widget that way, left and right step a focused slider, A clicks the focused button and B
// (or Back) clicks `cancel`. The keyboard drives the same focus: the arrow keys as the d-pad,
// Return (or the keypad's Enter) as A. Where several groups show, the one drawn last has the
// pad and the keys; a widget that a panel covers (one that would catch a tap at its centre)
// cannot be reached. The focused widget is outlined while a controller is connected, and from
// the first of those keys until the mouse or a finger presses again.
class FocusGroup : public Component {
  public:
    static void describe(FieldTable<FocusGroup>& t);
    void onEnable() override;
    void onDisable() override;

    GameObject* first = nullptr;  // focused when the group comes up; else the first in order
    Button* cancel = nullptr;     // what B clicks; none: B does nothing here
};

// "VirtualJoystick": the on-screen stick. Sits on the ring background (tagged
// "MobileJoystick"); `knob` is the child that follows the finger, up to `range` reference
// pixels from the centre. The values come from the press, not from where the knob is put:
// the pause puts the knob back at (1, 0, 0) without moving the player.
class VirtualJoystick : public UiElement {
  public:
    Kind uiKind() const override { return Kind::Joystick; }
    static void describe(FieldTable<VirtualJoystick>& t);
    void onDisable() override { release(); }
    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void pointerDrag(const PointerEvent& e) override;

    // -1..1 each; with snapping, -1, 0 or 1 by sign (zero stays zero). An input script's
    // "joystick X Y" (Input::joystickOverride) replaces the stick's own value; a gamepad's
    // left stick gives it while no finger holds the stick.
    float horizontal() const;
    float vertical() const;
    vec2 rawValue() const { return value_; }
    bool held() const { return pointer_.has_value(); }

    Transform* knob = nullptr;
    float range = 110;  // reference pixels of knob travel
    bool snapX = false, snapY = false;
    AxisOptions axisOptions = AxisOptions::Both;
    float deadZone = 0;  // deflections shorter than this fraction read as zero

  private:
    float axis(float v, bool snap) const;
    vec2 liveValue() const;
    void release();
    vec2 value_{0, 0};
    std::optional<int> pointer_;
};

// One line of the widget listing (tests, the inspector).
struct WidgetInfo {
    GameObject* object = nullptr;
    std::string name, id, kinds;  // kinds: "Image Button" ...
    UiRect rect;                  // screen pixels
    int depth = 0;                // 0 for the canvas object
    bool visible = true;          // not hidden by a disabled image
    bool catches = false;         // takes pointer presses
};

// The interface facility: layout, pointer dispatch and drawing (after the 3D view).
class UiSystem : public System {
  public:
    explicit UiSystem(Engine& engine);
    ~UiSystem() override;
    int order() const override { return 100; }
    void sceneLoaded(Scene&) override;
    void sceneUnloading(Scene&) override;
    void beginFrame() override;
    void render() override;
    // Links the interface's programs into the build cache (see UiBatcher::bakePrograms).
    bool bakePrograms();
    // Whether the next frame's pad presses are the interface's (a focus group shows); with
    // an event log, the images and texts shown or hidden this frame, and the alphas that
    // reached 0 or 1.
    void endFrame() override;

    // Lays out every canvas now (beginFrame and render do this themselves).
    void layout();
    // Lays out for this frame's drawing and says whether a plain opaque image covers the
    // whole screen, so that nothing drawn before the interface can be seen.
    bool coversScreen();
    // Makes this frame's drawing now and says which of its first rectangles the copy of the 3D
    // picture to the screen may blend (null for none); render() then leaves out what the copy
    // blended, when it sets `applied`.
    ScreenTint* screenTint();
    // The object's screen rectangle, computed now; empty when it is not under an enabled
    // canvas.
    std::optional<UiRect> screenRect(const GameObject& obj) const;
    // Centre of the button with that scene id, for input scripts' "press": empty when the
    // object is missing, inactive, hidden, or not on a canvas.
    std::optional<vec2> buttonCentre(std::string_view id) const;
    // The widgets of the latest layout in draw order.
    std::vector<WidgetInfo> widgets() const;
    std::string describeWidgets() const;
    // One image or text as the player sees it: shown when its object is laid out and the
    // component is enabled. A widget that is its object's Image and Text counts twice.
    struct Shown {
        std::string id;  // the scene id of the object
        bool text;       // the Text (else the Image)
        bool shown;
        float alpha;  // its colour's alpha
    };
    // Every image and text of objects with scene ids, laid out now.
    std::vector<Shown> imagesAndTexts();

    // Starts looking for the fonts while the rest of the game starts (see
    // FontSet::findFilesAhead); the first text waits for what was found.
    void findFontsAhead();
    // Whether every character has a glyph in the fonts (whitespace and control characters
    // need none); missing characters are appended to `missing`.
    bool shapeText(std::string_view utf8, std::vector<char32_t>* missing = nullptr);
    // The size in pixels that a text takes, unwrapped, at a pixel size.
    vec2 measureText(std::string_view utf8, float pixelSize, bool bold = false);

    // The widget a gamepad or the keyboard has focused (null when no focus group shows).
    GameObject* focused() const { return focus_; }
    // Whether the focused widget is outlined: a controller is connected, or the keyboard has
    // moved or pressed the focus since the last press of the mouse or a finger.
    bool focusShown() const;
    // Clicks the `cancel` of the focus group that has the pad, as B does (a screen's own
    // back key can go through here too); false when it has none that shows.
    bool cancel();
    void addFocusGroup(FocusGroup* g);
    void removeFocusGroup(FocusGroup* g);

    // Pointer events straight in (tests, tools); beginFrame() feeds them from Input.
    void pointerDown(const PointerEvent& e);
    void pointerUp(const PointerEvent& e);

    Engine& engine() const { return *engine_; }
    // Whether the system has made its GL objects (the first draw with a GL context).
    bool graphicsReady() const;
    // Frees the GL objects; the host calls this before it destroys the GL context.
    void releaseGraphics();
    // Samples every part of a nine-sliced picture, as one with a middle of many colours is
    // drawn, rather than drawing its one-colour parts as that colour (tests compare the two).
    void setSampleEveryPart(bool on);
    // While hidden the interface draws nothing and covers and tints nothing of the 3D view;
    // layout, pointers and the focus go on as ever (a benchmark leaves it out every other
    // frame to time what drawing it costs).
    void setHidden(bool hidden) { hidden_ = hidden; }
    bool hidden() const { return hidden_; }
    // How many rows the sprite and glyph atlases have grown to (tests, benchmarks).
    int spriteAtlasRows() const;
    int glyphAtlasRows() const;

    void addCanvas(Canvas* c);
    void removeCanvas(Canvas* c);

  private:
    struct Node;
    struct Press;
    struct Draw;
    void layoutCanvas(Canvas& c, int canvasIndex);
    void layoutNode(GameObject& o, const UiRect& parentRef, float scale, int depth,
                    std::size_t parent);
    // The rectangles of the nodes laid out last, worked out again (the hierarchy is the same).
    void relayout(vec2 screen);
    static void tellElements(const GameObject& o, const UiRect& rect, float scale,
                             Image** firstImage);
    const Node* topAt(vec2 p) const;
    void layoutText(Text& t, const UiRect& r, float scale);
    // This frame's vertices (and cover) made; false when there is nothing to draw or no GL.
    bool prepareDrawing();
    void navigate();
    bool focusable(std::size_t node) const;
    // The last node in draw order that is a plain opaque image over the whole screen (what
    // is drawn before it cannot be seen), or nodes_.size() when there is none.
    std::size_t lastCover() const;
    void moveFocus(vec2 dir);
    bool groupsShowing() const;

    Engine* engine_;
    unsigned long long laidOutForDrawing_ = ~0ull;   // frame whose drawing layout is done
    unsigned long long preparedForDrawing_ = ~0ull;  // frame whose vertices are made
    bool hidden_ = false;
    // The hierarchy version and screen size nodes_ was built for (none: build it again).
    std::optional<std::uint64_t> laidHierarchy_;
    vec2 laidScreen_{0, 0};
    struct Watch {
        bool shown = false;
        float alpha = 0;
        unsigned long long frame = 0;  // the last frame it was laid out
    };
    std::map<std::pair<std::string, bool>, Watch> watched_;  // for the event log
    std::vector<Canvas*> canvases_;
    std::vector<Node> nodes_;
    std::vector<Press> presses_;
    std::vector<FocusGroup*> groups_;
    std::vector<std::size_t> members_;  // node indices of the focus group that has the pad
    const FocusGroup* focusGroup_ = nullptr;
    GameObject* focus_ = nullptr;
    // What each group that lost the pad to one drawn over it had focused (compared, never
    // followed: a widget that went meanwhile is simply not found among the members).
    std::vector<std::pair<const FocusGroup*, GameObject*>> lastFocus_;
    // The group that had the pad and went this frame, and its focus: kept in lastFocus_ only
    // if another group takes the pad in its place (the pause's settings panel stands in for
    // the pause panel); a group that simply closes starts afresh next time.
    std::pair<const FocusGroup*, GameObject*> gone_{nullptr, nullptr};
    bool groupCame_ = false;  // a group came up since the last navigate()
    int stickLatch_ = 0;      // the left stick has flicked and not yet come back (menus)
    bool keyFocus_ = false;   // the keyboard works the focus (outlined without a controller)
    std::unique_ptr<Draw> draw_;
};

// Registers Canvas, RectTransform, Image, Text, Slider, Button, FocusGroup and VirtualJoystick, the
// "sprite" asset kind (recipes in content/ui/sprites.json) and the UiSystem, and sets
// engine.buttonCentre for input scripts.
void installUi(Engine& engine);

}  // namespace nw
