#pragma once
// TFormPOM_Status: refraction and pointing-model corrections with their
// switches, and a summary of the loaded equatorial model's terms; refreshed
// every second.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>

#include "control_panel/status_windows/mount_access.h"

namespace zarvik {

class TFormPOM_Status : public QWidget {
    Q_OBJECT
public:
    explicit TFormPOM_Status(QWidget* parent = nullptr);

    TMountAccess AxisThreadRunner;
    // Told when the window closes (the main window forgets it).
    std::function<void(TFormPOM_Status*)> ClosePOM;

    // The layout for the mount type and the model summary.
    void FormShow();
    void TimerTimer();
    QString Field(const QString& Name) const;

    QGroupBox *GroupRefraction, *GroupModel, *GroupParams;
    QCheckBox *CheckBoxRefrac, *CheckBoxPOMSpeed, *CheckBoxPOMPosition;
    QLabel *LabelPoleAngle, *LabelDistRA, *LabelDistDEC;
    QTableWidget* GridParams;
    QTimer* Timer;
    std::map<QString, QLabel*> Fields;
    std::map<QString, QWidget*> SpeedRows;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Set(const char* Name, const QString& Text);
    bool laidOut_ = false;
};

}  // namespace zarvik
