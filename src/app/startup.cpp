#include "startup.h"

#include "afterfirstpaint.h"
#include "application.h"
#include "dialogs.h"
#include "editoradapters.h"
#include "errors.h"
#include "fmcas.h"
#include "fmcas11edit.h"
#include "fmcas4edit.h"
#include "fmdeklaraciaedit.h"
#include "fmdeklaracii.h"
#include "fmeik.h"
#include "fmgradove.h"
#include "fmgreshki.h"
#include "fminfobutontext.h"
#include "fmkid.h"
#include "fmkidedit.h"
#include "fmnewversion.h"
#include "fmpochivkiedit.h"
#include "fmpodrazdelenia.h"
#include "fmrdirekcii.h"
#include "fmsplash.h"
#include "fmupravlavashtedit.h"
#include "fmuvedomlenieedit.h"
#include "registerlist.h"
#include "tdmie.h"
#include "tdmmain.h"
#include "tdmreport.h"
#include "tdmvalidacii.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <exception>

namespace kesp::app {

namespace {

// The list read ahead starts by then even if the main window is not painted.
constexpr int kLatestRelease = 1000;

} // namespace

QList<CreationStep> creationSteps()
{
    // Windows the user may never open this time build their controls when first shown.
    constexpr auto lazy = registers::RegisterWindow::Build::OnFirstUse;
    constexpr auto lazyDialog = declaration::DetailRowDialog::Build::OnFirstUse;
    // The order matters: the rules module before the main window, whose creation
    // loads the rules; the main window first of the windows, since closing it ends
    // the program. Each object not yet built is named in its place.
    return {
        {QStringLiteral("TdmValidacii"), [] { return new rules::TdmValidacii; }},
        {QStringLiteral("TfmDeklaracii"), [] { return new TfmDeklaracii; }},
        {QStringLiteral("TfmPodrazdelenia"),
         [] { return new declaration::TfmPodrazdelenia(fmDeklaracii(), lazyDialog); }},
        {QStringLiteral("TfmCAS11Edit"),
         [] { return new declaration::TfmCAS11Edit(fmDeklaracii(), lazyDialog); }},
        {QStringLiteral("TfmPochivkiEdit"),
         [] { return new declaration::TfmPochivkiEdit(fmDeklaracii(), lazyDialog); }},
        {QStringLiteral("TfmSplash"), [] { return new TfmSplash(TfmSplash::Instance::Lasting); }},
        {QStringLiteral("TfmUpravlavashtEdit"),
         [] { return new declaration::TfmUpravlavashtEdit(fmDeklaracii(), lazyDialog); }},
        {QStringLiteral("TfmKidEdit"),
         [] { return new declaration::TfmKidEdit(fmDeklaracii(), lazyDialog); }},
        {QStringLiteral("TfmCAS4Edit"),
         [] { return new declaration::TfmCAS4Edit(fmDeklaracii(), lazyDialog); }},
        {QStringLiteral("TfmGradove"),
         [] { return new registers::TfmGradove(fmDeklaracii(), lazy); }},
        {QStringLiteral("TfmCAS"), [] { return new registers::TfmCAS(fmDeklaracii(), lazy); }},
        {QStringLiteral("TfmRDirekcii"),
         [] { return new registers::TfmRDirekcii(fmDeklaracii(), lazy); }},
        {QStringLiteral("TfmKid"), [] { return new registers::TfmKid(fmDeklaracii(), lazy); }},
        {QStringLiteral("TdmReport"), [] { return new print::TdmReport; }},
        {QStringLiteral("TdmIE"), [] { return new xml::TdmIE; }},
        {QStringLiteral("TfmDeklaraciaEdit"),
         [] {
             return new declaration::TfmDeklaraciaEdit(
                 fmDeklaracii(), declaration::TfmDeklaraciaEdit::Build::OnFirstUse);
         }},
        {QStringLiteral("TfmGreshki"), [] { return new declaration::TfmGreshki; }},
        {QStringLiteral("TfmInfoButonText"),
         [] { return new registers::TfmInfoButonText(fmDeklaracii()); }},
        {QStringLiteral("TfmUvedomlenieEdit"),
         [] {
             return new notification::TfmUvedomlenieEdit(
                 fmDeklaracii(), notification::TfmUvedomlenieEdit::Build::OnFirstUse);
         }},
        {QStringLiteral("TfmEIK"), [] { return new TfmEIK(fmDeklaracii()); }},
        {QStringLiteral("TfmNewVersion"), [] { return new TfmNewVersion(fmDeklaracii()); }},
    };
}

Startup::Startup()
    : steps(creationSteps())
{
}

Startup::~Startup()
{
    RegisterList::dropPrefetch();
    while (!m_objects.empty())
        m_objects.pop_back();
    m_dmMain.reset();
}

QString Startup::temporarySplashName()
{
    return QStringLiteral("TfmSplash (temporary)");
}

void Startup::created(const QString &name, QObject *object)
{
    if (onCreated)
        onCreated(name, object);
}

bool Startup::run(const QString &databasePath)
{
    try {
        // The database first, with the upgrade's boxes, before any window exists.
        m_dmMain = std::make_unique<storage::TdmMain>(databasePath);
        created(QStringLiteral("TdmMain"), m_dmMain.get());

        {
            // Gone when this block is left, also when a creation fails.
            const auto splash = std::make_unique<TfmSplash>(TfmSplash::Instance::Temporary);
            splash->show();
            splash->repaint();
            // Let the window system map it before the long work starts.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            created(temporarySplashName(), splash.get());
            // The register's list is read on the second core once the main window is
            // painted: before, the window system and the painting need that core. The
            // first screenful is read on its own meanwhile.
            RegisterList::prefetch(m_dmMain->database(), {}, RegisterList::Start::Held);

            // Message boxes and the task bar name the program by this title.
            QCoreApplication::setApplicationName(QStringLiteral("КЕСП+"));

            for (const CreationStep &step : steps) {
                m_objects.emplace_back(step.create());
                created(step.name, m_objects.back().get());
            }
            connectStartupObjects();
        }
        return true;
    } catch (const Error &e) {
        dialogs().error(e.message());
    } catch (const std::exception &e) {
        dialogs().error(QString::fromUtf8(e.what()));
    }
    return false;
}

int Startup::exec()
{
    if (TfmDeklaracii *main = fmDeklaracii()) {
        afterFirstPaint(main, &RegisterList::releasePrefetch, kLatestRelease);
        main->show();
    } else {
        RegisterList::releasePrefetch();
    }
    return QCoreApplication::exec();
}

} // namespace kesp::app
