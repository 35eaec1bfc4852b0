#pragma once

#include "editorpage.h"

#include <QString>

namespace kesp::declaration {

class TfmDeklaraciaEdit;

// Page "Приложение №1" of the declaration editor: construction works. The builder and
// designer answers open the items that apply to the filer and empty the others; every
// yes/no box of items 2 to 6 has its own "брой обекти".
class PageAppendix1 : public EditorPage
{
public:
    static constexpr int Page = 4;

    explicit PageAppendix1(TfmDeklaraciaEdit &editor);

    // Opens the items of a builder and/or a designer and closes (emptying while
    // editing) the rest.
    void UpdateAppendix1(bool builder, bool designer);

private:
    void build();
    void connectReactions();
    void loadStep();
    void enable(const QString &group, bool on);
    bool ticked(const char *column) const;
    bool answeredYes(const char *column) const;
    void updateItem9();

    TfmDeklaraciaEdit &m_editor;
    bool m_updating = false;
};

} // namespace kesp::declaration
