#include "application.h"

#include "dialogs.h"
#include "earlyreading.h"
#include "errors.h"
#include "qtdialogs.h"

#include <QGroupBox>
#include <QIconEngine>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTranslator>
#include <QWidget>
#include <qdrawutil.h>

#include <exception>

namespace kesp::app {

namespace {

// Qt's Bulgarian catalogue says "Добре" on the OK button; the program's users and
// its own messages know the button as "OK", so that one text is kept as it is. The
// catalogue also misses the kinds of entry a file dialog lists; they are given here.
class ButtonTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;
    QString translate(const char *context,
                      const char *sourceText,
                      const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        if (qstrcmp(context, "QPlatformTheme") == 0 && qstrcmp(sourceText, "OK") == 0)
            return QStringLiteral("OK");
        // The kinds the file dialogs list, which Qt's own Bulgarian catalogue lacks.
        if (qstrcmp(context, "QAbstractFileIconProvider") == 0) {
            if (qstrcmp(sourceText, "Folder") == 0 || qstrcmp(sourceText, "File Folder") == 0)
                return QStringLiteral("Папка");
            if (qstrcmp(sourceText, "Drive") == 0)
                return QStringLiteral("Устройство");
        }
        return QString();
    }
    bool isEmpty() const override { return false; }
};

// Fusion, with plain buttons in message boxes as users of the program know them.
class ProgramStyle : public QProxyStyle
{
public:
    ProgramStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }
    int styleHint(StyleHint hint,
                  const QStyleOption *option,
                  const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
    QIcon standardIcon(StandardPixmap icon,
                       const QStyleOption *option,
                       const QWidget *widget) const override
    {
        // Every menu bar asks for its overflow button's picture when it is made, and
        // reading it starts the image plug-ins; the button rarely shows at all.
        if (icon == SP_ToolBarHorizontalExtensionButton ||
            icon == SP_ToolBarVerticalExtensionButton)
            return QIcon(new DeferredIcon(baseStyle(), icon));
        return QProxyStyle::standardIcon(icon, option, widget);
    }
    void drawPrimitive(PrimitiveElement element,
                       const QStyleOption *option,
                       QPainter *painter,
                       const QWidget *widget) const override
    {
        // Fusion frames a group box with a picture that it reads as any file, which
        // starts every image plug-in at the first paint of the main window's filter;
        // the same picture read as the PNG it is, and placed as Fusion places it.
        if (element == PE_FrameGroupBox && option && !groupBoxFrame().isNull()) {
            const auto *box = qobject_cast<const QGroupBox *>(widget);
            constexpr int kFusionTopMargin = 3;
            const int top = box && !box->isCheckable() && box->title().isEmpty()
                                ? kFusionTopMargin
                                : qMax(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget),
                                       option->fontMetrics.height()) +
                                      kFusionTopMargin;
            qDrawBorderPixmap(painter,
                              option->rect.adjusted(0, top, 0, 0),
                              QMargins(6, 6, 6, 6),
                              groupBoxFrame());
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    const QPixmap &groupBoxFrame() const
    {
        if (!m_groupBoxRead) {
            m_groupBoxRead = true;
            QImageReader reader(
                QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"),
                "png");
            reader.setAutoDetectImageFormat(false);
            m_groupBox = QPixmap::fromImage(reader.read());
        }
        return m_groupBox;
    }
    mutable QPixmap m_groupBox;
    mutable bool m_groupBoxRead = false;

    // A standard picture of the style, read when it is first drawn or measured.
    class DeferredIcon : public QIconEngine
    {
    public:
        DeferredIcon(QStyle *style, StandardPixmap which)
            : m_style(style)
            , m_which(which)
        {
        }
        void
        paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
        {
            icon().paint(painter, rect, Qt::AlignCenter, mode, state);
        }
        QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
        {
            return icon().pixmap(size, mode, state);
        }
        QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
        {
            return icon().actualSize(size, mode, state);
        }
        QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
        {
            return icon().availableSizes(mode, state);
        }
        QIconEngine *clone() const override
        {
            auto *copy = new DeferredIcon(m_style, m_which);
            copy->m_icon = m_icon;
            return copy;
        }

    private:
        const QIcon &icon()
        {
            if (m_icon.isNull() && m_style)
                m_icon = m_style->standardIcon(m_which);
            return m_icon;
        }
        QPointer<QStyle> m_style;
        StandardPixmap m_which;
        QIcon m_icon;
    };
};

} // namespace

QString appVersion()
{
#ifdef KESP_VERSION
    return QStringLiteral(KESP_VERSION);
#else
    return QString();
#endif
}

bool installBulgarianTranslation(QCoreApplication *app)
{
    auto *qtbase = new QTranslator(app);
    const bool found = qtbase->load(QStringLiteral("qtbase_bg"),
                                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (found)
        app->installTranslator(qtbase);
    else
        delete qtbase;
    // Installed last, so it is asked first.
    app->installTranslator(new ButtonTexts(app));
    return found;
}

Application::Application(int &argc, char **argv)
    : QApplication(EarlyReading::start(argc), argv)
    , m_dialogs(std::make_unique<QtDialogs>())
{
    EarlyReading::applicationReady();
    // Month and day names, the first day of the week and number forms are Bulgarian
    // whatever the machine's language.
    QLocale::setDefault(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    // Fusion honours palettes, which the field marking relies on.
    setStyle(new ProgramStyle);
    // Lets the desktop join the windows to the menu entry and its icon.
    setDesktopFileName(QStringLiteral("local.kesp.KESP"));
    installBulgarianTranslation(this);
    setDialogs(m_dialogs.get());
}

Application::~Application()
{
    EarlyReading::finish();
    if (&dialogs() == m_dialogs.get())
        setDialogs(nullptr);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error &e) {
        showError(e.message());
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
    return false;
}

void Application::showError(const QString &message)
{
    dialogs().error(message);
}

} // namespace kesp::app
