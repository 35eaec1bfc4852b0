#include "qtdialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>

namespace kesp::app {

namespace {

QMessageBox::Icon toQt(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Information:
        return QMessageBox::Information;
    case Dialogs::Icon::Warning:
        return QMessageBox::Warning;
    case Dialogs::Icon::Error:
        return QMessageBox::Critical;
    case Dialogs::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

constexpr std::pair<Dialogs::Button, QMessageBox::StandardButton> kButtons[] = {
    {Dialogs::Ok, QMessageBox::Ok},
    {Dialogs::Cancel, QMessageBox::Cancel},
    {Dialogs::Yes, QMessageBox::Yes},
    {Dialogs::No, QMessageBox::No},
};

QString titleOr(const QString &title)
{
    return title.isEmpty() ? QtDialogs::defaultTitle() : title;
}

} // namespace

QString QtDialogs::defaultTitle()
{
    return QStringLiteral("КЕСП+");
}

QString QtDialogs::displayText(const QString &text)
{
    QString out = text;
    out.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

int QtDialogs::widestBox(const QScreen *screen)
{
    // The widest a message box makes itself on that screen, whatever its text asks for.
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    return screenWidth <= 1024 ? screenWidth : qMin(screenWidth - 480, 1000);
}

void QtDialogs::keepLinesWhole(QMessageBox &box)
{
    // A box wraps its text at about half the screen's width; the program breaks its lines
    // itself, so each line is kept whole while it fits the widest box the screen allows,
    // and only a longer line wraps, inside the box.
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return;
    label->setWordWrap(true);
    const QFontMetrics metrics(label->font());
    int longestLine = 0;
    for (const QString &line : box.text().split(QLatin1Char('\n')))
        longestLine = qMax(longestLine, metrics.horizontalAdvance(line));
    // What the box needs beside the label: its margins, the icon and the gap after it.
    int beside = 0;
    if (QLayout *layout = box.layout()) {
        const QMargins m = layout->contentsMargins();
        beside += m.left() + m.right();
        const auto *grid = qobject_cast<QGridLayout *>(layout);
        const int gap = grid ? qMax(grid->horizontalSpacing(), 0) : qMax(layout->spacing(), 0);
        auto *icon = box.findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label"));
        if (icon && !icon->pixmap().isNull())
            beside += icon->sizeHint().width() + gap;
    }
    beside += label->contentsMargins().left() + label->contentsMargins().right();
    // With several screens the box may size itself for another screen than the one it
    // shows on: the narrowest limit holds wherever it goes.
    int widest = widestBox(box.screen());
    for (const QScreen *other : QGuiApplication::screens())
        widest = qMin(widest, widestBox(other));
    const int room = widest - beside - metrics.averageCharWidth();
    label->setMinimumWidth(qMax(0, qMin(longestLine + metrics.averageCharWidth(), room)));
}

void QtDialogs::prepare(QMessageBox &box,
                        Icon icon,
                        const QString &text,
                        int buttons,
                        Button defaultButton,
                        const QString &title)
{
    box.setIcon(toQt(icon));
    box.setWindowTitle(titleOr(title));
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(text));
    keepLinesWhole(box);
    QMessageBox::StandardButtons standard;
    for (const auto &[ours, qt] : kButtons)
        if (buttons & ours)
            standard |= qt;
    if (!standard)
        standard = QMessageBox::Ok;
    box.setStandardButtons(standard);
    for (const auto &[ours, qt] : kButtons)
        if (ours == defaultButton && (standard & qt))
            box.setDefaultButton(qt);
}

QWidget *QtDialogs::ownerWindow()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

Dialogs::Button QtDialogs::message(
    Icon icon, const QString &text, int buttons, Button defaultButton, const QString &title)
{
    QMessageBox box(ownerWindow());
    prepare(box, icon, text, buttons, defaultButton, title);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto &[ours, qt] : kButtons)
        if (pressed == qt)
            return ours;
    // Closed without a button: the refusing answer the box offers.
    if (buttons & Cancel)
        return Cancel;
    if (buttons & No)
        return No;
    return Ok;
}

namespace {
QString g_lastFolder;
} // namespace

QString QtDialogs::startFolder()
{
    return g_lastFolder.isEmpty()
               ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
               : g_lastFolder;
}

void QtDialogs::setStartFolder(const QString &folder)
{
    g_lastFolder = folder;
}

QString QtDialogs::placed(const QString &path)
{
    // No folder given: where the user chose last, else their documents folder.
    if (path.isEmpty())
        return startFolder();
    if (QFileInfo(path).isRelative())
        return QDir(startFolder()).filePath(path);
    return path;
}

QString QtDialogs::remembered(const QString &chosen, bool isFolder)
{
    if (!chosen.isEmpty())
        g_lastFolder = isFolder ? chosen : QFileInfo(chosen).absolutePath();
    return chosen;
}

QString QtDialogs::openFileName(const QString &title, const QString &dir, const QString &filter)
{
    return remembered(
        QFileDialog::getOpenFileName(ownerWindow(), titleOr(title), placed(dir), filter), false);
}

QString
QtDialogs::saveFileName(const QString &title, const QString &proposedPath, const QString &filter)
{
    return remembered(
        QFileDialog::getSaveFileName(ownerWindow(), titleOr(title), placed(proposedPath), filter),
        false);
}

QString QtDialogs::existingDirectory(const QString &title, const QString &dir)
{
    return remembered(QFileDialog::getExistingDirectory(ownerWindow(), titleOr(title), placed(dir)),
                      true);
}

} // namespace kesp::app
