// The row dialog behind each of the declaration's six lists: the one place that joins
// a list to its window.
#include "detaillist.h"
#include "fmcas11edit.h"
#include "fmcas4edit.h"
#include "fmkidedit.h"
#include "fmpochivkiedit.h"
#include "fmpodrazdelenia.h"
#include "fmupravlavashtedit.h"

namespace kesp::declaration {

namespace {

// Reached through the window's process-wide accessor at the moment of the call, so
// that the order in which the windows are created does not matter.
template<auto Accessor> RowDialogCalls rowDialogOf()
{
    return RowDialogCalls{[](int code) {
                              auto *d = Accessor();
                              return d ? int(d->AddItem(code)) : -1;
                          },
                          [](int key) {
                              auto *d = Accessor();
                              return d ? bool(d->EditItem(key)) : false;
                          },
                          [](int key) {
                              auto *d = Accessor();
                              return d ? bool(d->DeleteItem(key)) : false;
                          }};
}

} // namespace

RowDialogCalls rowDialogOfList(const QString &listName)
{
    if (listName == QLatin1String("qryUpravliavashti"))
        return rowDialogOf<fmUpravlavashtEdit>();
    if (listName == QLatin1String("qryKID"))
        return rowDialogOf<fmKidEdit>();
    if (listName == QLatin1String("qryPodrazdelenia"))
        return rowDialogOf<fmPodrazdelenia>();
    if (listName == QLatin1String("qryPochivki"))
        return rowDialogOf<fmPochivkiEdit>();
    if (listName == QLatin1String("qryHimAg"))
        return rowDialogOf<fmCAS4Edit>();
    if (listName == QLatin1String("qryMuta"))
        return rowDialogOf<fmCAS11Edit>();
    return {};
}

} // namespace kesp::declaration
