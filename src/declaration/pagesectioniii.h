#pragma once

#include "editorpage.h"

#include <QObject>
#include <QPointer>

#include <array>

class QCheckBox;

namespace kesp::declaration {

class TfmDeklaraciaEdit;

// Page "Раздел ІІІ" of the declaration editor: how safety is organised (items 13 to 20),
// eight yes/no facts, one of them a choice of at most one of three bodies.
class PageSectionIII : public QObject, public EditorPage
{
    Q_OBJECT
public:
    static constexpr int Page = 2;

    explicit PageSectionIII(TfmDeklaraciaEdit &editor);

    // Item 14: a box is open only while neither of the other two is ticked.
    void loaded() override;

private:
    void build();
    void bodyClicked(int index, bool checked);

    TfmDeklaraciaEdit &m_editor;
    std::array<QPointer<QCheckBox>, 3> m_bodies;
};

} // namespace kesp::declaration
