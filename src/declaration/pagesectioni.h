#pragma once

#include "editorpage.h"

#include <QObject>
#include <QPointer>

class QCheckBox;
class QLineEdit;

namespace kesp::declaration {

class PlaceLookups;
class TfmDeklaraciaEdit;

// Page "Раздел І" of the declaration editor: the year, the employer (a legal entity or a
// natural person), its identifier and seat, the managers and representatives, the contact
// person. The employer's name and the parts of its seat are offered to section II.
class PageSectionI : public QObject, public EditorPage
{
    Q_OBJECT
public:
    static constexpr int Page = 0;

    explicit PageSectionI(TfmDeklaraciaEdit &editor);

    PlaceLookups *places() const { return m_places; }

    // The window opens on the employer's name: the company's when it can be typed,
    // otherwise the person's.
    QWidget *windowFocus() const override;

private:
    void build();
    void connectNames();
    void updateNameStates();
    void connectSeatCopy();
    void copyToSectionII(const QString &from,
                         const QString &to,
                         const QString &sameColumnI = QString(),
                         const QString &sameColumnII = QString());

    TfmDeklaraciaEdit &m_editor;
    PlaceLookups *m_places = nullptr;
    QPointer<QLineEdit> m_imeUL;
    QPointer<QLineEdit> m_imenaFL;
    QPointer<QCheckBox> m_chujdenec;
};

} // namespace kesp::declaration
