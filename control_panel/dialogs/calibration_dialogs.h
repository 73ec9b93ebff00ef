#pragma once
// The dialogs of a calibration on a known position: the reference position
// the telescope points at now, the side of the pier the tube is on, and the
// last reference the command thread holds.
#include <QDialog>

#include "foundations/records/mount_records.h"

class QLabel;
class QPushButton;

namespace zarvik {

class TPanelAD;
class TRadioGroup;
class TRADECtranfos;
class TAxisThreadRunner;

// A position pasted as text: characters 1 to 13 are read as a right
// ascension, 17 to 46 as a declination, by the panel's astrometry reading;
// when either is not a position (a text too short included), both become 0.
void PasteAstromCoordinates(TPanelAD& Panel, const QString& Text);

// "Référence": typed, pasted or current coordinates, J2000 or apparent; on
// "Utiliser" RA_app and DEC_app hold the apparent place (radians).
class TDlgPositionReference : public QDialog {
    Q_OBJECT
public:
    explicit TDlgPositionReference(QWidget* parent = nullptr);

    double RA_app = 0.0, DEC_app = 0.0;
    // The window's place converter and the connected command thread (either may be null).
    const TRADECtranfos* LRADECtranfos = nullptr;
    const TAxisThreadRunner* LAxisThreadRunner = nullptr;

    QLabel* LabelNote;
    TPanelAD* PanelAD;
    TRadioGroup* RadioGroupEquinox;
    QPushButton* ButtonCurrent;
    QPushButton* ButtonClipboard;
    QPushButton* ButtonUse;
    QPushButton* ButtonQuit;

    void ButtonCurrentClick();
    void ButtonClipboardClick();
    void ButtonUseClick();
};

// "Coté du pied du tube": east or west of the pier, with pictures of the tube
// at the zenith and of the pier for the site's hemisphere.
class TFormDLGCoteTube : public QDialog {
    Q_OBJECT
public:
    explicit TFormDLGCoteTube(QWidget* parent = nullptr);

    // Radians, positive north; set before UpdateForm.
    double Latitude = 0.0;
    // The settings' use stores the choice as the side the encoder directions
    // were defined on, however the dialog closes; other callers read it themselves.
    bool StoreSelectionOnClose = true;

    QLabel* LabelNote;
    TRadioGroup* RadioGroupSide;
    QLabel* ImageZenith;
    QLabel* ImagePier;
    QPushButton* ButtonOK;

    // Selects the entry of a side (east for an unknown or both sides).
    void SetSide(TGermanSide Side);
    TGermanSide SelectedSide() const;
    // The pictures for the choice and the latitude.
    void UpdateForm();
    // Which pictures show (for the screen and the tests).
    bool ShowsTubeEast() const { return FTubeEast; }
    bool ShowsNorthernPier() const { return FNorthPier; }

protected:
    void done(int r) override;

private:
    bool FTubeEast = true, FNorthPier = true;
};

// "Derniere position de calibration": the command thread's last reference.
class TFormDlgLastCalibration : public QDialog {
    Q_OBJECT
public:
    explicit TFormDlgLastCalibration(QWidget* parent = nullptr);
    // German mounts show the side line, other mounts hide it.
    void ShowReference(const TReferenceAstro_Pos& Ref, bool German);

    TPanelAD* PanelAD;
    QLabel* LabelSideCaption;
    QLabel* Label_TubeMountCal;
    QPushButton* ButtonOK;
};

}  // namespace zarvik
