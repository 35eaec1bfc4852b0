#pragma once

#include "editorpage.h"

namespace kesp::declaration {

class TfmDeklaraciaEdit;

// Page "Приложение №5" of the declaration editor: mining enterprises. The appendix box
// opens the five items; the emergency team's count opens with its box.
class PageAppendix5 : public EditorPage
{
public:
    static constexpr int Page = 8;

    explicit PageAppendix5(TfmDeklaraciaEdit &editor);

    void EnableAppendix5(bool on);

private:
    void build();

    TfmDeklaraciaEdit &m_editor;
};

} // namespace kesp::declaration
