// The page table of the declaration editor: the one place that names the pages.
#include "editorpage.h"
#include "pagesectioni.h"
#include "pagesectionii.h"

namespace kesp::declaration {

namespace {

template<typename Page> EditorPage *make(TfmDeklaraciaEdit &editor)
{
    return new Page(editor);
}

} // namespace

const std::vector<PageMaker> &editorPages()
{
    static const std::vector<PageMaker> pages = {
        &make<PageSectionI>,
        &make<PageSectionII>,
    };
    return pages;
}

} // namespace kesp::declaration
