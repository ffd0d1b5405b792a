#include "game/flow/TextMirror.h"

#include "engine/ui/ui.h"

namespace nw {

void TextMirror::describe(FieldTable<TextMirror>& t) {
    t.field("source", &TextMirror::source).required();
    t.field("target", &TextMirror::target).required();
}

void TextMirror::update() {
    // Compared first: a label that has not changed costs a string compare, no copy.
    if (source && target && target->text() != source->text()) target->setText(source->text());
}

}  // namespace nw
