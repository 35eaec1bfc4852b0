#pragma once

#include <vector>

class QWidget;

namespace kesp::declaration {

class TfmDeklaraciaEdit;

// What the editor frame knows of one of its pages, the way a tab frame knows its tabs.
// A page builds its controls when it is made (with PageBuilder, into the editor's page of
// its index) and hooks its reactions to columns and controls in through the editor; the
// frame calls these steps at the moments they name, for every page in order.
class EditorPage
{
public:
    virtual ~EditorPage() = default;

    // The first row has been read (shown or not): the page updates what depends on it.
    virtual void loaded() {}
    // The first row has gone into editing; the lists are open and switched on, and the
    // page switches off the ones its answers leave unused.
    virtual void editStarted() {}
    // The control that takes the focus when the window opens, if this page has the say;
    // nullptr leaves it to a later page.
    virtual QWidget *windowFocus() const { return nullptr; }
};

// Makes a page for the editor; the page lives as long as the editor.
using PageMaker = EditorPage *(*)(TfmDeklaraciaEdit &editor);

// The pages the editor builds, in the order of its tabs.
const std::vector<PageMaker> &editorPages();

} // namespace kesp::declaration
