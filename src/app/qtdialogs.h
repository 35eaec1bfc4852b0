#pragma once

#include "dialogs.h"

#include <memory>

class QFileDialog;
class QMessageBox;
class QScreen;
class QWidget;

namespace kesp::app {

// The program's boxes and file dialogs, on Qt widgets.
class QtDialogs : public Dialogs
{
public:
    Button message(Icon icon,
                   const QString &text,
                   int buttons = Ok,
                   Button defaultButton = NoButton,
                   const QString &title = QString()) override;
    QString openFileName(const QString &title, const QString &dir, const QString &filter) override;
    QString
    saveFileName(const QString &title, const QString &proposedPath, const QString &filter) override;
    QString existingDirectory(const QString &title, const QString &dir) override;

    // The caption used when a box is given none.
    static QString defaultTitle();
    // The program's messages break lines as LF CR; on screen each break is one line.
    static QString displayText(const QString &text);
    // Where a file dialog opens when it is given no folder: the folder the user chose
    // last, else the documents folder, else (none there) the home folder.
    static QString startFolder();
    static void setStartFolder(const QString &folder);
    // The window a box belongs to: the open modal window, else the active one.
    static QWidget *ownerWindow();
    // Widens the box so that no line of its text wraps while it fits the widest box the
    // screen allows; longer lines wrap inside it.
    static void keepLinesWhole(QMessageBox &box);
    // The widest a message box gets on the screen.
    static int widestBox(const QScreen *screen);
    // A proposed path with no folder of its own, placed in the start folder.
    static QString placed(const QString &path);
    // Keeps the folder of a chosen file (or the chosen folder) as the next start.
    static QString remembered(const QString &chosen, bool isFolder);
    // The file dialog the program shows, before its mode is set: placed as placed() says,
    // listing dates in the dialog's language.
    static std::unique_ptr<QFileDialog>
    fileDialog(const QString &title, const QString &path, const QString &filter);
    // Fills the box message() shows: icon, caption, text, buttons.
    static void prepare(QMessageBox &box,
                        Icon icon,
                        const QString &text,
                        int buttons,
                        Button defaultButton,
                        const QString &title);
};

} // namespace kesp::app
