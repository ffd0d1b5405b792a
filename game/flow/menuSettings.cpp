#include "game/flow/menuSettings.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui.h"
#include "game/flow/pauseScript.h"
#include "game/flow/texts.h"

namespace nw {

void menuSettings::describe(FieldTable<menuSettings>& t) {
    t.field("SettingsPanel", &menuSettings::SettingsPanel).required();
    t.field("sliderSens", &menuSettings::sliderSens).required();
    t.field("number", &menuSettings::number).required();
    t.field("Senss", &menuSettings::Senss);
    t.field("captionsValue", &menuSettings::captionsValue).required();
    t.field("vsyncValue", &menuSettings::vsyncValue).required();
    t.field("title", &menuSettings::title);
    t.field("SpeedSens", &menuSettings::SpeedSens);
    t.field("captionsLabel", &menuSettings::captionsLabel);
    t.field("vsyncLabel", &menuSettings::vsyncLabel);
    t.field("Back", &menuSettings::Back);
    t.operation("open", &menuSettings::open);
    t.operation("back", &menuSettings::back);
    t.operation("switchCaptions", &menuSettings::switchCaptions);
    t.operation("switchVsync", &menuSettings::switchVsync);
}

void menuSettings::onCreate() {
    // The menu's rule: a language outside the list keeps the authored labels.
    forEachMatchingTextSet(engine().language(), [&](TextSet s) {
        applyTexts(menuTexts(s).setting, levelTexts(s).SpeedSens, levelTexts(s).Back,
                   settingsTexts(s));
    });
    // The same start as the pause's slider: 5 on a first start, else the stored value.
    if (sliderSens) {
        sliderSens->setValue(pauseScript::kDefaultViewSpeed);
        if (engine().settings().hasKey(Senss))
            sliderSens->setValue(
                engine().settings().getFloat(Senss, pauseScript::kDefaultViewSpeed));
    }
    showSwitches();
}

void menuSettings::applyTexts(std::string_view setting, std::string_view speed,
                              std::string_view back, const SettingsTexts& t) {
    if (title) title->setText(setting);
    if (SpeedSens) SpeedSens->setText(speed);
    if (Back) Back->setText(back);
    if (captionsLabel) captionsLabel->setText(t.captions);
    if (vsyncLabel) vsyncLabel->setText(t.vsync);
    on_ = t.on;
    off_ = t.off;
}

void menuSettings::update() {
    if (!sliderSens) return;
    const float raw = sliderSens->value();
    // Shown as the level shows it: below 1 the view speed is used as 1.
    const float shown = std::max(raw, 1.0f);
    if (number && shown != shownNumber_) {
        shownNumber_ = shown;
        number->setText(pauseScript::formatNumber(shown));
    }
    // Stored only while the panel is open, so that a menu nobody touched stores nothing;
    // the raw value, as the pause stores it.
    if (!SettingsPanel || !SettingsPanel->activeInHierarchy()) return;
    Settings& s = engine().settings();
    if (!s.hasKey(Senss) || s.getFloat(Senss, raw) != raw) s.setFloat(Senss, raw);
}

void menuSettings::open() {
    if (SettingsPanel) SettingsPanel->setActive(true);
}

void menuSettings::back() {
    if (SettingsPanel) SettingsPanel->setActive(false);
}

void menuSettings::switchCaptions() {
    switchKey(kCaptionsKey, 0);
}

void menuSettings::switchVsync() {
    switchKey(kVsyncKey, 1);
}

// Anything stored other than 0 counts as on, so a switch always leaves 0 or 1 behind.
void menuSettings::switchKey(const char* key, int fallback) {
    Settings& s = engine().settings();
    s.setInt(key, s.getInt(key, fallback) != 0 ? 0 : 1);
    s.saveNow();
    showSwitches();
}

void menuSettings::showSwitches() {
    const Settings& s = engine().settings();
    if (captionsValue) captionsValue->setText(s.getInt(kCaptionsKey, 0) != 0 ? on_ : off_);
    if (vsyncValue) vsyncValue->setText(s.getInt(kVsyncKey, 1) != 0 ? on_ : off_);
}

}  // namespace nw
