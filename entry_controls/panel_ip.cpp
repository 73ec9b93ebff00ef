#include "entry_controls/panel_ip.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

#include "platform/user_prompt.h"

namespace zarvik {

TPanelIP::TPanelIP(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    // The boxes are laid out for the dialogs' small font.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    labelA = new QLabel(tr("Adresse IP :"), this);
    labelA->move(4, 8);
    labelA->adjustSize();
    // Places measured in that font: the caption whole before the first box,
    // three digits whole inside a box (its frame and margins: 8 pixels).
    const QFontMetrics fm(small);
    // With digits 7 pixels wide this gives 21 + 8 = 29; narrower fonts never take a box below 25.
    const int boxWidth = std::max(25, fm.horizontalAdvance(QStringLiteral("888")) + 8);
    const int dotWidth = std::max(7, fm.horizontalAdvance(QLatin1Char('.')) + 4);
    int x = std::max(66, labelA->x() + labelA->width() + 4);
    TNumberEdit** boxes[4] = {&EditIP1, &EditIP2, &EditIP3, &EditIP4};
    for (int i = 0; i < 4; ++i) {
        auto* box = new TNumberEdit(this);
        box->setGeometry(x, 4, boxWidth, 21);
        box->setTypeValue(TTypeValue::Int);
        box->setMinValue(0);
        box->setMaxValue(255);
        box->setMaxLength(3);
        box->setReadOnly(FReadOnly);
        *boxes[i] = box;
        x += boxWidth;
        // Four boxes need three dots. Leaving here also keeps x at the right edge of the last box,
        // which the panel width below relies on.
        if (i == 3) break;
        dots_[i] = new QLabel(QStringLiteral("."), this);
        dots_[i]->move(x + (dotWidth - fm.horizontalAdvance(QLatin1Char('.'))) / 2 - 1, 12);
        dots_[i]->adjustSize();
        x += dotWidth;
    }
    setFixedSize(std::max(ToScaleFonts(195), x + 6), ToScaleFonts(29));
    setIPStr(QStringLiteral("0.0.0.0"));
}

int TPanelIP::ToScaleFonts(int n) {
    // Scales by the application's font, not the panel's small one: a height of 20 turns 195 into
    // 244, while heights up to 16 leave n unchanged.
    const int height = QFontMetrics(QApplication::font()).height();
    return static_cast<int>(std::lround(n * std::max(1.0, height / 16.0)));
}

void TPanelIP::ReportInvalid() { platform::userPrompt().showMessage(tr("IP addresse invalide !").toStdString()); }

void TPanelIP::setIPStr(const QString& text) {
    auto ip = ParsePanelIPText(text.toStdString());
    if (!ip) {
        ReportInvalid();
        // The boxes are then filled with zeros, so they hold a valid address even after a refusal.
        ip = Tip_32{};
    }
    EditIP1->setText(QString::number(ip->IP1));
    EditIP2->setText(QString::number(ip->IP2));
    EditIP3->setText(QString::number(ip->IP3));
    EditIP4->setText(QString::number(ip->IP4));
    FIPstr = QString::fromStdString(IpText(*ip));
}

QString TPanelIP::IPStr() {
    Tip_32 ip;
    std::uint8_t* octets[4] = {&ip.IP1, &ip.IP2, &ip.IP3, &ip.IP4};
    TNumberEdit* boxes[4] = {EditIP1, EditIP2, EditIP3, EditIP4};
    for (int i = 0; i < 4; ++i) {
        const auto v = ParseIPOctet(boxes[i]->text().toStdString());
        if (!v) {
            ReportInvalid();
            // The valid text resets the boxes without a second message. The empty result lets the
            // caller tell a refusal from a real 0.0.0.0.
            setIPStr(QStringLiteral("0.0.0.0"));
            return {};
        }
        *octets[i] = *v;
    }
    // Done only once all four have parsed; it rewrites them in normal form, without blanks around
    // the number.
    for (int i = 0; i < 4; ++i) boxes[i]->setText(QString::number(*octets[i]));
    return QString::fromStdString(IpText(ip));
}

Tip_32 TPanelIP::IP32() {
    const QString text = IPStr();
    // ConvertIpStrToInts raises EConvertError on an empty text, so a refusal must be caught here.
    if (text.isEmpty()) {
        FIp32 = Tip_32{};
        return FIp32;
    }
    ConvertIpStrToInts(text.toStdString(), FIp32.IP1, FIp32.IP2, FIp32.IP3, FIp32.IP4);
    return FIp32;
}

void TPanelIP::setIP32(const Tip_32& ip) {
    FIp32 = ip;
    setIPStr(QString::fromStdString(IpText(ip)));
}

void TPanelIP::setReadOnly(bool readOnly) {
    FReadOnly = readOnly;
    // Qt keeps the children of a disabled widget disabled, so setDisableALL(false) does not reopen
    // the boxes of a read-only panel.
    setEnabled(!readOnly);
}

void TPanelIP::setDisableALL(bool disabled) {
    FDisabled = disabled;
    const QColor colour = disabled ? QColor(Qt::gray) : QColor(Qt::black);
    for (TNumberEdit* box : {EditIP1, EditIP2, EditIP3, EditIP4}) {
        box->setEnabled(!disabled);
        QPalette p = box->palette();
        p.setColor(QPalette::Text, colour);
        p.setColor(QPalette::Disabled, QPalette::Text, colour);
        box->setPalette(p);
    }
    // Labels draw their text with the WindowText role where the boxes use Text, hence a separate
    // loop.
    for (QLabel* label : {labelA, dots_[0], dots_[1], dots_[2]}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        p.setColor(QPalette::Disabled, QPalette::WindowText, colour);
        label->setPalette(p);
    }
}

}  // namespace zarvik
