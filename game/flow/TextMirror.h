#pragma once
// Shows another label's text. A screen that needs a caption the level labels only once (the
// death screen's exit button shares the end screens' exit label) mirrors that label, so
// both read the same in every language.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class Text;

class TextMirror : public Component {
  public:
    Text* source = nullptr;  // the labelled text
    Text* target = nullptr;  // the text that shows the same

    static void describe(FieldTable<TextMirror>& t);
    void update() override;
};

}  // namespace nw
