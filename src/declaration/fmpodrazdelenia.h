/*
 * Declares the subdivision dialog: a DetailRowDialog subclass with two register models and seven
 * input controls. It also declares accessors for its three RegisterCombo boxes and the global
 * fmPodrazdelenia accessor.
 */
#pragma once

#include "detailrowdialog.h"

class QLineEdit;

namespace kesp::storage {
class ListModel;
}

namespace kesp::declaration {

class RegisterCombo;

// A subdivision of the enterprise outside its address (section II, item 8).
class TfmPodrazdelenia : public DetailRowDialog
{
    Q_OBJECT
public:
    explicit TfmPodrazdelenia(QWidget *parent = nullptr, Build build = Build::Now);
    ~TfmPodrazdelenia() override;

    RegisterCombo *lcbOblast() const { return m_lcbOblast; }
    RegisterCombo *lcbKidKod() const { return m_lcbKidKod; }
    RegisterCombo *lcbKidNaimenovanie() const { return m_lcbKidNaimenovanie; }

protected:
    void buildControls() override;
    QString addCaption() const override;
    QString editCaption() const override;
    void beforeOpen() override;
    void ownChecks() override;
    void afterCall() override;
    void columnChanged(const QString &column, const QVariant &value) override;
    QWidget *startControl() const override;

private:
    // Region register, reopened in beforeOpen for each call and closed in afterCall.
    storage::ListModel *m_oblasti;
    // Activity register shared by both activity boxes, and also read for the KOD behind
    // DEINOST_KID and the class check.
    storage::ListModel *m_kid;
    QLineEdit *m_edtNaimenovanie = nullptr;
    QLineEdit *m_edtBroiNaetiLica = nullptr;
    RegisterCombo *m_lcbOblast = nullptr;
    QLineEdit *m_edtAdres = nullptr;
    RegisterCombo *m_lcbKidKod = nullptr;
    RegisterCombo *m_lcbKidNaimenovanie = nullptr;
    QLineEdit *m_edtRakovoditel = nullptr;
};

// Returns the latest constructed dialog, or null if none exists or that one was destroyed.
TfmPodrazdelenia *fmPodrazdelenia();

} // namespace kesp::declaration
