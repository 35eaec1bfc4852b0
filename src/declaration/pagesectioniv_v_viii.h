#pragma once

#include "editorpage.h"

#include <QObject>
#include <QString>
#include <QVariant>

class QWidget;

namespace kesp::storage {
class RowSource;
namespace items {
struct Measures;
}
} // namespace kesp::storage

namespace kesp::declaration {

class PageBuilder;
class TfmDeklaraciaEdit;

// Page "Раздел ІV" of the declaration editor, parts V to VIII (items 37 to 56), after
// parts I to IV: noise, vibration, regimes of work and rest with the rest-break list, and
// safety signs. Each part opens with a three-way question whose answer opens the part's
// items or closes and empties them. Part V lives in the first row, the others in the second.
class PageSectionIVPartsVToVIII : public QObject, public EditorPage
{
    Q_OBJECT
public:
    static constexpr int Page = 3;

    explicit PageSectionIVPartsVToVIII(TfmDeklaraciaEdit &editor);

    // Part V follows its stored answer and boxes.
    void loaded() override;

    // Opens or closes items 38 to 44 by the noise answer (0 when none); closing while the
    // first row is being edited empties them.
    void ApplyNoiseAnswer(int answer);

private:
    void buildPartV(PageBuilder &b);
    void buildPartVI(PageBuilder &b);
    void buildPartVII(PageBuilder &b);
    void buildPartVIII(PageBuilder &b);
    // The boxes of a measures item; the measures, "други:" and its text go into a panel.
    void buildMeasures(PageBuilder &b,
                       const storage::items::Measures &m,
                       const QString &panel,
                       bool memoText);
    void connectPartV();
    void connectPartVI();
    void connectPartVII();
    void connectPartVIII();

    void noiseAnswerShown(const QVariant &answer);
    void vibrationAnswerShown(const QVariant &answer);
    void restAnswerShown(const QVariant &answer);
    void signsAnswerShown(const QVariant &answer);
    void secondRowLoaded();

    // The inner switches of the parts, from the rows; `rows` empties what closes (nullptr:
    // only show).
    void settleNoise(int answer, storage::RowSource *rows);
    void settleVibration(storage::RowSource *rows);
    void settleRest(storage::RowSource *rows);
    void settleSigns(storage::RowSource *rows);
    // A measures item: the panel open exactly when "no measures" is unticked, the text open
    // exactly when the panel is and "други:" is ticked.
    void settleMeasures(const storage::items::Measures &m,
                        const QString &panel,
                        storage::RowSource *rows);

    void enable(const QString &controlName, bool on, storage::RowSource *rows);
    bool ticked(storage::RowSource *rows, const char *column) const;
    static int answerOf(const QVariant &value);

    TfmDeklaraciaEdit &m_editor;
};

} // namespace kesp::declaration
