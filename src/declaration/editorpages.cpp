// The page table of the declaration editor: the one place that names the pages.
#include "editorpage.h"
#include "pageappendix1.h"
#include "pageappendix2.h"
#include "pageappendix3.h"
#include "pageappendix4.h"
#include "pageappendix5.h"
#include "pagesectioni.h"
#include "pagesectionii.h"
#include "pagesectioniii.h"
#include "pagesectioniv_i_iv.h"
#include "pagesectioniv_v_viii.h"

namespace kesp::declaration {

namespace {

// Each instantiation is a plain function matching PageMaker; it creates the page with new and
// hands it to the editor.
template<typename Page> EditorPage *make(TfmDeklaraciaEdit &editor)
{
    return new Page(editor);
}

} // namespace

const std::vector<PageMaker> &editorPages()
{
    // The table is built once, on the first call; its order is the order of the tabs, and every
    // page appears exactly once.
    static const std::vector<PageMaker> pages = {
        &make<PageSectionI>,
        &make<PageSectionII>,
        &make<PageSectionIII>,
        &make<PageSectionIVPartsIToIV>,
        &make<PageSectionIVPartsVToVIII>,
        &make<PageAppendix1>,
        &make<PageAppendix2>,
        &make<PageAppendix3>,
        &make<PageAppendix4>,
        &make<PageAppendix5>,
    };
    return pages;
}

} // namespace kesp::declaration
