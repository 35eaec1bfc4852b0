// The declaration editor's window: its layout and tabs, showing it, and the calls through
// which the pages hook in.
#include "fmdeklaraciaedit.h"

#include "autosaver.h"
#include "editorpage.h"
#include "editortexts.h"
#include "errors.h"
#include "infobuttonslot.h"
#include "listmodel.h"
#include "rulestrip.h"
#include "saveindicator.h"
#include "tdmvalidacii.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kesp::declaration {

using storage::RowSource;

namespace {

constexpr int kClientWidth = 920;
constexpr int kClientHeight = 698;

// Narrower tab padding, so that the nine captions fit the window's width.
class CompactTabs : public QProxyStyle
{
public:
    // A copy of the program's own style underneath, so the tabs look like the rest.
    CompactTabs()
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
    {
    }
    int pixelMetric(PixelMetric metric,
                    const QStyleOption *option,
                    const QWidget *widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return QProxyStyle::pixelMetric(metric, option, widget) / 2;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// One page of the tabs. The window has a fixed size, so a page takes the room the tabs
// leave whatever its content asks: it has no size hint of its own. Asking its scroll area
// would lay out the whole content, and the tabs ask every page at the window's first show;
// so a page's controls are laid out only when the page itself is first shown.
class EditorTab : public QWidget
{
public:
    QSize sizeHint() const override { return {}; }
    QSize minimumSizeHint() const override { return {}; }
};

} // namespace

void TfmDeklaraciaEdit::buildWindow()
{
    setWindowTitle(texts::kCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcRazdeli"));
    auto *tabStyle = new CompactTabs;
    tabStyle->setParent(m_pages);
    m_pages->tabBar()->setStyle(tabStyle);
    for (int i = 0; i < PageCount; ++i) {
        const texts::PageText &p = texts::kPages[i];
        auto *tab = new EditorTab;
        tab->setObjectName(p.page);
        auto *tabLayout = new QVBoxLayout(tab);
        tabLayout->setContentsMargins(0, 0, 0, 0);
        auto *area = new QScrollArea(tab);
        area->setObjectName(p.scrollArea);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The page's controls take the focus, never the area around them.
        area->setFocusPolicy(Qt::NoFocus);
        auto *content = new QWidget;
        content->setObjectName(p.scrollArea + QStringLiteral("Content"));
        content->setProperty(InfoButtonSlot::kHostProperty, true);
        auto *contentLayout = new QVBoxLayout(content);
        contentLayout->setContentsMargins(8, 8, 8, 8);
        contentLayout->setSpacing(6);
        contentLayout->addStretch(1);
        area->setWidget(content);
        tabLayout->addWidget(area);
        m_pages->addTab(tab, p.caption);
        m_areas[i] = area;
    }
    connect(m_pages, &QTabWidget::currentChanged, this, &TfmDeklaraciaEdit::showPage);
    layout->addWidget(m_pages, 1);

    // The information strip: the rules of the focused field.
    m_strip = new RuleStrip(this);
    m_reValidacii = m_strip->text();
    layout->addWidget(m_strip);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    auto makeButton = [this](const char *name, const QString &text, const QString &hint) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setMinimumWidth(90);
        return b;
    };
    // Alt and the first letter; "OK" and "Отказ" are Enter and Esc.
    const QChar accel = QLatin1Char('&');
    m_btnValidate = makeButton("btnValidate", accel + texts::kValidate, texts::kValidateHint);
    m_btnSave = makeButton("btnSave", accel + texts::kSave, texts::kSaveHint);
    m_btnOK = makeButton("btnOK", texts::kOK, texts::kOKHint);
    m_btnCancel = makeButton("btnCancel", texts::kCancel, texts::kCancelHint);
    m_btnValidate->setAutoDefault(false);
    m_btnOK->setAutoDefault(false);
    m_btnCancel->setAutoDefault(false);
    // Enter anywhere presses "Запис".
    m_btnSave->setAutoDefault(true);
    m_btnSave->setDefault(true);

    m_saveIndicator = new SaveIndicator(this, viTimer);

    bottom->addWidget(m_btnValidate);
    auto *btnCompare = makeButton("btnSravniavane",
                                  QStringLiteral("&Сравняване с предходна..."),
                                  QStringLiteral("Какво се е променило спрямо предходната "
                                                 "декларация на задълженото лице"));
    btnCompare->setAutoDefault(false);
    bottom->addWidget(btnCompare);
    connect(btnCompare, &QPushButton::clicked, this, [this] {
        if (compareHook)
            compareHook(*m_document);
    });
    bottom->addSpacing(12);
    bottom->addWidget(m_saveIndicator->picture());
    bottom->addWidget(m_saveIndicator->label());
    bottom->addStretch(1);
    bottom->addWidget(m_btnSave);
    bottom->addWidget(m_btnOK);
    bottom->addWidget(m_btnCancel);
    layout->addLayout(bottom);

    connect(m_btnValidate, &QPushButton::clicked, this, &TfmDeklaraciaEdit::btnValidateClick);
    connect(m_btnSave, &QPushButton::clicked, this, &TfmDeklaraciaEdit::btnSaveClick);
    connect(m_btnOK, &QPushButton::clicked, this, &TfmDeklaraciaEdit::btnOKClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfmDeklaraciaEdit::btnCancelClick);
    m_btnCancel->installEventFilter(this);
    // Ctrl+S as well as the button's own Alt+З.
    connect(new QShortcut(QKeySequence::Save, this),
            &QShortcut::activated,
            m_btnSave,
            &QAbstractButton::click);
    // The pages change from anywhere in the window, not only from inside the tabs.
    const auto turn = [this](int by) {
        m_pages->setCurrentIndex((m_pages->currentIndex() + by + PageCount) % PageCount);
    };
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this),
            &QShortcut::activated,
            this,
            [turn] { turn(1); });
    for (const QKeySequence &back : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)})
        connect(new QShortcut(back, this), &QShortcut::activated, this, [turn] { turn(-1); });

    connect(Timer1(), &QTimer::timeout, this, &TfmDeklaraciaEdit::Timer1Timer);
    connect(Timer2(), &QTimer::timeout, this, &TfmDeklaraciaEdit::Timer2Timer);
    connect(Timer3(), &QTimer::timeout, this, &TfmDeklaraciaEdit::Timer3Timer);
}

// --- Showing the window and its pages -----------------------------------------------------------

void TfmDeklaraciaEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        showingWindow();
}

void TfmDeklaraciaEdit::showingWindow()
{
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    m_shown = false;
    m_currentField = nullptr;
    try {
        if (rules::TdmValidacii *e = engine()) {
            QString discarded;
            e->CheckValidations(true, discarded);
        }
    } catch (const Error &e) {
        showError(e.message());
    }
    changedFieldsCount = 0;
    suppressChangeCount = false;
    m_autoSaver->reset();
    m_strip->clear();
    m_shown = true;
    qApp->installEventFilter(this);

    if (m_pages->currentIndex() != 0)
        m_pages->setCurrentIndex(0); // runs the page's show step
    else
        showPage(0);
    for (EditorPage *page : m_pageList) {
        if (QWidget *w = page->windowFocus()) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
    m_btnOK->setVisible(true);
    m_btnCancel->setVisible(true);
    m_btnSave->setVisible(true);
}

void TfmDeklaraciaEdit::showPage(int index)
{
    if (index < 0 || index >= PageCount)
        return;
    m_areas[index]->verticalScrollBar()->setValue(0);
    if (!isVisible())
        return;
    QWidget *w = control(m_focusControls[index]);
    if (w && w->isEnabled() && m_areas[index]->isAncestorOf(w))
        w->setFocus(Qt::OtherFocusReason);
}

QScrollArea *TfmDeklaraciaEdit::pageArea(int page) const
{
    return page >= 0 && page < PageCount ? m_areas[page] : nullptr;
}

QWidget *TfmDeklaraciaEdit::pageContent(int page) const
{
    QScrollArea *area = pageArea(page);
    return area ? area->widget() : nullptr;
}

void TfmDeklaraciaEdit::setPageFocusControl(int page, const QString &controlName)
{
    if (page >= 0 && page < PageCount)
        m_focusControls[page] = controlName;
}

void TfmDeklaraciaEdit::onBeforeRowsOpened(RowSource *rows, std::function<void()> step)
{
    m_beforeOpen[rows].push_back(std::move(step));
}

void TfmDeklaraciaEdit::onRowsLoaded(RowSource *rows, std::function<void()> step)
{
    m_loadSteps[rows].push_back(std::move(step));
}

void TfmDeklaraciaEdit::onColumnChanged(
    const QString &column, std::function<void(const QVariant &, const QVariant &)> reaction)
{
    m_columnReactions[column.toUpper()].push_back(std::move(reaction));
}

void TfmDeklaraciaEdit::onControlExit(const QString &controlName, std::function<void()> reaction)
{
    m_exitReactions[controlName].push_back(std::move(reaction));
}

void TfmDeklaraciaEdit::registerDataSet(const QString &name, storage::ListModel *list)
{
    m_dataSets.insert(name, list);
}

QWidget *TfmDeklaraciaEdit::makeInfoButton(int infoCode, QWidget *parent)
{
    auto *button = new QToolButton;
    button->setObjectName(QStringLiteral("btnInfo%1").arg(infoCode));
    button->setProperty("infoCode", infoCode);
    button->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    button->setAutoRaise(true);
    // Help buttons stay out of the tab order and of the rule list.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [this, button] {
        runUserAction([this, button] { ShowInfoButtonText(button); });
    });
    // The button stays usable when the item around it is switched off.
    return new InfoButtonSlot(button, parent);
}

void TfmDeklaraciaEdit::ShowInfoButtonText(QObject *sender)
{
    auto *button = qobject_cast<QAbstractButton *>(sender);
    if (!button)
        throw Error(texts::kSibt);
    if (infoHook)
        infoHook(button->property("infoCode").toInt());
}

} // namespace kesp::declaration
