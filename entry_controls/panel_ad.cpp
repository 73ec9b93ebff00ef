/*
 * Shows an equatorial position given in radians as six text boxes and a North tick box, and turns
 * them back into radians. The setters store the angle and write the boxes; the getters parse the
 * boxes again and overwrite the stored angle, so what is typed counts, not what was last set.
 * Seconds are cut to three decimals on the way out, so an angle read back may differ slightly from
 * the one set. Pasted texts fill the same boxes, after which the matching getter refreshes the
 * stored angle.
 */
#include "entry_controls/panel_ad.h"

#include <cmath>

#include "foundations/astro/angle_units.h"
#include "platform/user_prompt.h"

namespace zarvik {
namespace {

// The lower bound is 0 for each box, so none carries a sign: that of a declination lives in
// CheckBoxNord.
TNumberEdit* AddBox(QWidget* parent, int x, int y, int width, TTypeValue kind, double maxValue, int maxLength) {
    auto* box = NewNumberEdit(parent, nullptr, kind, 0, maxValue);
    box->setGeometry(x, y, width, 21);
    box->setMaxLength(maxLength);
    return box;
}

void AddLabel(QWidget* parent, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->move(x, y);
    label->adjustSize();
}

}  // namespace

TPanelAD::TPanelAD(QWidget* parent) : QFrame(parent) {
    setFixedSize(215, 52);
    setFrameShape(QFrame::StyledPanel);
    // The boxes are laid out for the dialogs' small font.
    QFont small = font();
    small.setPixelSize(11);
    // Set before the labels are made, because adjustSize in AddLabel measures them in the font
    // they inherit from the panel.
    setFont(small);
    AddLabel(this, tr("Alpha ="), 4, 5);
    EditAH = AddBox(this, 50, 3, 23, TTypeValue::Int, 23, 2);
    AddLabel(this, tr("h"), 77, 5);
    EditAM = AddBox(this, 89, 3, 23, TTypeValue::Int, 59, 2);
    AddLabel(this, tr("m"), 115, 5);
    EditAS = AddBox(this, 126, 3, 46, TTypeValue::Float, 60, 6);
    AddLabel(this, tr("s"), 175, 5);
    AddLabel(this, tr("Delta ="), 4, 30);
    EditDD = AddBox(this, 50, 28, 23, TTypeValue::Int, 90, 2);
    AddLabel(this, QStringLiteral("°"), 77, 30);
    EditDM = AddBox(this, 89, 28, 23, TTypeValue::Int, 59, 2);
    AddLabel(this, QStringLiteral("'"), 115, 30);
    EditDS = AddBox(this, 126, 28, 46, TTypeValue::Float, 60, 6);
    AddLabel(this, QStringLiteral("''"), 175, 30);
    CheckBoxNord = new QCheckBox(tr("N"), this);
    CheckBoxNord->setGeometry(185, 30, 30, 17);
    // Both setters write straight into the boxes, and setDelta into the tick box too, so they can
    // run only once all of these exist.
    setAlpha(0);
    setDelta(0);
}

double TPanelAD::Alpha() {
    const auto hours = SexagesimalValue(EditAH->text().toStdString(), EditAM->text().toStdString(),
                                        EditAS->text().toStdString());
    // One hour of right ascension is 15 degrees: 6 h gives 90 degrees, stored as pi/2.
    Falpha = hours ? *hours * 15.0 * kPi / 180.0 : 0.0;
    return Falpha;
}

void TPanelAD::setAlpha(double alpha_rad) {
    Falpha = alpha_rad;
    const TSexagesimalTexts t = RightAscensionBoxTexts(alpha_rad);
    EditAH->setText(QString::fromStdString(t.units));
    EditAM->setText(QString::fromStdString(t.minutes));
    EditAS->setText(QString::fromStdString(t.seconds));
}

double TPanelAD::Delta() {
    const auto degrees = SexagesimalValue(EditDD->text().toStdString(), EditDM->text().toStdString(),
                                          EditDS->text().toStdString());
    if (!degrees) {
        Fdelta = 0;
        return Fdelta;
    }
    Fdelta = *degrees * kPi / 180.0;
    // The sign applies to the whole angle, not to the degrees: 0, 33 and 24 without the tick give
    // a negative angle, which an integer "-0" could not express.
    if (!CheckBoxNord->isChecked()) Fdelta = -Fdelta;
    return Fdelta;
}

void TPanelAD::setDelta(double delta_rad) {
    Fdelta = delta_rad;
    const TSexagesimalTexts t = DeclinationBoxTexts(delta_rad);
    EditDD->setText(QString::fromStdString(t.units));
    EditDM->setText(QString::fromStdString(t.minutes));
    EditDS->setText(QString::fromStdString(t.seconds));
    // Zero counts as north.
    CheckBoxNord->setChecked(delta_rad >= 0);
}

std::vector<TPanelAD::TNamedBox> TPanelAD::NamedBoxes() const {
    return {{EditAH, tr("Alpha (heures)")},   {EditAM, tr("Alpha (minutes)")}, {EditAS, tr("Alpha (secondes)")},
            {EditDD, tr("Delta (degrés)")},   {EditDM, tr("Delta (minutes)")}, {EditDS, tr("Delta (secondes)")}};
}

void TPanelAD::setReadOnly(bool readOnly) {
    FReadOnly = readOnly;
    setEnabled(!readOnly);
}

void TPanelAD::ConvertAlphaFROM_AstromChain(const QString& S) {
    const TAstromChain chain = SplitAlphaChain(S.toStdString());
    TNumberEdit* boxes[3] = {EditAH, EditAM, EditAS};
    // firstBad is also the number of good pieces at the front: 1 writes the first box alone and
    // leaves the other two as they were, 3 writes them all.
    for (int i = 0; i < chain.firstBad; ++i) boxes[i]->setText(QString::fromStdString(chain.pieces[i]));
    if (chain.firstBad < 3) {
        platform::userPrompt().showMessage(
            tr("Erreur la chaine doit avoir cette forme \"07h37m53.610s\" et non : \"").toStdString() + S.toStdString() +
            "\"");
        return;
    }
    // Called for its side effect, which brings Falpha in line with the new texts.
    Alpha();
}

void TPanelAD::ConvertDeltaFROM_AstromChain(const QString& S) {
    const TAstromChain chain = SplitDeltaChain(S.toStdString());
    TNumberEdit* boxes[3] = {EditDD, EditDM, EditDS};
    for (int i = 0; i < chain.firstBad; ++i) boxes[i]->setText(QString::fromStdString(chain.pieces[i]));
    if (chain.firstBad < 3) {
        platform::userPrompt().showMessage(
            tr("Erreur la chaine doit avoir cette forme \"-00°33'24.51''\" et non : \"").toStdString() +
            S.toStdString() + "\"");
        return;
    }
    // Must come before Delta(), which takes the sign from the tick box. A refused text returns
    // earlier and leaves the tick as it was.
    CheckBoxNord->setChecked(chain.north);
    Delta();
}

}  // namespace zarvik
