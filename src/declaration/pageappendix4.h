#pragma once

#include "editorpage.h"

namespace kesp::declaration {

class TfmDeklaraciaEdit;

// Page "Приложение №4" of the declaration editor: drilling and extraction by drilling. Its
// items have no dependencies among them; the appendix box opens and closes them all.
class PageAppendix4 : public EditorPage
{
public:
    static constexpr int Page = 7;

    explicit PageAppendix4(TfmDeklaraciaEdit &editor);

    void EnableAppendix4(bool on);

private:
    void build();

    TfmDeklaraciaEdit &m_editor;
};

} // namespace kesp::declaration
