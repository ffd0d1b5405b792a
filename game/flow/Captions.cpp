/*
 * Turns sound starts into caption lines. While enabled, the component observes the audio system;
 * soundStarted matches the clip to a kind and claims or extends one of the slots in shown_. Each
 * update drops the slots whose fade is over and turns the siren's side, then showLines sorts the
 * slots and writes text and opacity to the lines. Slots and lines are separate: a slot keeps its
 * place in shown_ while its caption may move to another line.
 */
#include "game/flow/Captions.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui.h"

namespace nw {

namespace {
// The four sides count as one caption, so a siren that changes side keeps its slot.
bool isSiren(CaptionKind k) {
    return k == CaptionKind::SirenLeft || k == CaptionKind::SirenRight ||
           k == CaptionKind::SirenBehind || k == CaptionKind::SirenAhead;
}
// Matches by address: the very same clip object must be in the list.
bool listed(const std::vector<AudioClip*>& clips, const AudioClip& c) {
    return std::find(clips.begin(), clips.end(), &c) != clips.end();
}
}  // namespace

void Captions::describe(FieldTable<Captions>& t) {
    t.field("siren", &Captions::siren);
    t.field("heartbeat", &Captions::heartbeat);
    t.field("scream", &Captions::scream);
    t.field("footsteps", &Captions::footsteps);
    t.field("door", &Captions::door);
    t.field("padlock", &Captions::padlock);
    t.field("generator", &Captions::generator);
    t.field("wellWheel", &Captions::wellWheel);
    t.field("boards", &Captions::boards);
    t.field("lines", &Captions::lines).required();
    t.field("hold", &Captions::hold);
    t.field("fade", &Captions::fade);
}

void Captions::onCreate() {
    set_ = levelTextSetFor(engine().language());
    // Count stands for no caption. With every line marked so, showLines sets the alpha to 0 and
    // leaves the authored text alone until a caption needs the line.
    lineKind_.fill(CaptionKind::Count);
    showLines();
}

void Captions::onEnable() {
    audio_ = engine().system<AudioSystem>();
    if (audio_) audio_->addStartObserver(this);
}

void Captions::onDisable() {
    if (audio_) audio_->removeStartObserver(this);
    audio_ = nullptr;
    // Also forgets the siren sources, which are no longer followed once updates stop.
    shown_ = {};
}

std::string_view Captions::textOf(CaptionKind kind) const {
    return kind == CaptionKind::Count ? std::string_view() : captionText(set_, kind);
}

CaptionKind Captions::sirenSide(vec3 ear, const quat& view, vec3 sound) {
    // Turns the offset into the listener's frame, where +z is ahead and +x right. Height is
    // ignored below.
    const vec3 local = glm::inverse(view) * (sound - ear);
    // A sound straight above, below or at the ear has no side, so it is called ahead.
    if (std::abs(local.x) < 1e-6f && std::abs(local.z) < 1e-6f) return CaptionKind::SirenAhead;
    // A local offset of x 3, z 1 gives about 72 degrees, so right; x 1, z -3 gives about 162, so
    // behind.
    const float angle = glm::degrees(std::atan2(local.x, local.z));  // 0 ahead, +90 right
    if (std::abs(angle) <= 45) return CaptionKind::SirenAhead;
    if (std::abs(angle) >= 135) return CaptionKind::SirenBehind;
    return angle > 0 ? CaptionKind::SirenRight : CaptionKind::SirenLeft;
}

// Leaves `kind` untouched when it returns false, so the caller may read it only after true. A clip
// in several lists takes the first match, with the siren tested first.
bool Captions::kindOf(const AudioClip& c, CaptionKind& kind) const {
    const std::pair<const std::vector<AudioClip*>*, CaptionKind> groups[] = {
        {&heartbeat, CaptionKind::Heartbeat}, {&scream, CaptionKind::Scream},
        {&footsteps, CaptionKind::Footsteps}, {&door, CaptionKind::Door},
        {&padlock, CaptionKind::Padlock},     {&generator, CaptionKind::Generator},
        {&wellWheel, CaptionKind::WellWheel}, {&boards, CaptionKind::Boards}};
    if (listed(siren, c)) {
        kind = CaptionKind::SirenAhead;  // the side is worked out by the caller
        return true;
    }
    for (const auto& [clips, k] : groups)
        if (listed(*clips, c)) {
            kind = k;
            return true;
        }
    return false;
}

// The line already showing this caption (any side, for the siren), else a free one, else
// the one that would go first.
Captions::Shown* Captions::slotFor(CaptionKind kind) {
    const std::size_t n = std::min(lines.size(), kMaxLines);
    Shown* free = nullptr;
    Shown* soonest = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        Shown& s = shown_[i];
        if (s.used && (s.kind == kind || (isSiren(s.kind) && isSiren(kind)))) return &s;
        // Remembered and not returned yet, since a later slot may already show this caption.
        if (!s.used && !free) free = &s;
        if (s.used && (!soonest || s.until < soonest->until)) soonest = &s;
    }
    // Null only when there are no lines at all.
    return free ? free : soonest;
}

void Captions::soundStarted(const AudioSource& source, const AudioClip& clip) {
    CaptionKind kind;
    if (!kindOf(clip, kind)) return;
    // Read at each start, so switching captions off stops new ones while those already up run out.
    if (engine().settings().getInt(kSettingKey, 0) == 0) return;
    if (isSiren(kind) && audio_)
        kind = sirenSide(audio_->listenerPosition(), audio_->listenerRotation(),
                         source.transform().position());
    Shown* s = slotFor(kind);
    if (!s) return;
    const double now = engine().time().time;
    // Pitch changes the playing time: a 6 s clip at pitch 2 lasts 3 s. The floor of 0.05 keeps a
    // zero pitch from dividing by zero.
    const double plays = clip.length() / std::max(source.pitch(), 0.05f);
    const double until = now + std::max(static_cast<double>(hold), plays);
    // slotFor may hand back a free slot or another caption's, which is overwritten whole. A repeat
    // keeps its `start`, and with it its place in the order.
    if (!s->used || !(s->kind == kind || (isSiren(s->kind) && isSiren(kind)))) {
        *s = Shown{true, kind, now, until, nullptr};
    } else {
        s->kind = kind;
        // A shorter repeat can't cut the time already promised.
        s->until = std::max(s->until, until);
    }
    s->source = isSiren(kind) ? &source : nullptr;
    showLines();  // in this frame's picture: the starts are told after the per-frame hooks
}

void Captions::update() {
    const double now = engine().time().time;
    for (Shown& s : shown_) {
        if (!s.used) continue;
        // The slot outlives `until` by the fade, so showLines can still draw it growing fainter.
        if (now >= s.until + fade) {
            s = Shown{};
            continue;
        }
        // The siren's side follows it (and the player's turns) while it sounds.
        if (s.source && audio_ && now < s.until && audio_->isLive(s.source) &&
            s.source->isPlaying())
            s.kind = sirenSide(audio_->listenerPosition(), audio_->listenerRotation(),
                               s.source->transform().position());
    }
    showLines();
}

// Lines from the bottom: the caption that started last first.
void Captions::showLines() {
    const std::size_t n = std::min(lines.size(), kMaxLines);
    std::array<const Shown*, kMaxLines> order{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (shown_[i].used) order[count++] = &shown_[i];
    // Insertion sort by start, latest first; the strict comparison leaves equal starts in slot
    // order.
    for (std::size_t i = 1; i < count; ++i)
        for (std::size_t j = i; j > 0 && order[j - 1]->start < order[j]->start; --j)
            std::swap(order[j - 1], order[j]);
    const double now = engine().time().time;
    for (std::size_t i = 0; i < n; ++i) {
        Text* line = lines[i];
        if (!line) continue;
        const CaptionKind k = i < count ? order[i]->kind : CaptionKind::Count;
        // The text is set only when the line's kind changes, while the alpha below is written
        // every time.
        if (lineKind_[i] != k) {
            lineKind_[i] = k;
            line->setText(textOf(k));
        }
        float alpha = 0;
        if (i < count) {
            // With until 10 and fade 1, time 10.25 leaves 0.75 and so alpha 0.75; before 10 the
            // ratio exceeds 1 and is clamped to full. A zero fade skips the division.
            const double left = order[i]->until + fade - now;
            alpha = fade > 0 ? static_cast<float>(std::clamp(left / fade, 0.0, 1.0)) : 1.0f;
        }
        Color c = line->color();
        c.a = alpha;
        line->setColor(c);
    }
}

}  // namespace nw
