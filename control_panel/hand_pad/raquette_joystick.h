#pragma once
// TFormRaquetteJoyStick: the game controller as the mount's hand pad. A 10 ms
// timer polls the controller on the main thread; its direction pad (family A)
// or hat (family B) starts and stops the two axes through two events at one
// of four preset speeds, four buttons choose the speed, and two buttons
// reverse the north-south and east-west senses (stored, once per press, on
// release). The pad never leaves an axis running: a failed poll (controller
// unplugged) or EnableAction cleared while a direction is held stops every
// axis it drives.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "entry_controls/number_edit.h"
#include "control_panel/hand_pad/joystick_source.h"

namespace zarvik {

// DoRotateAxis true starts the axis at Speed (arcseconds per second, signed),
// false stops it (Speed 0).
using TEventAxisMoveStop = std::function<void(QObject* Sender, bool DoRotateAxis, double Speed)>;

// The speed as a number and a unit index (0: arcseconds, 1: arcminutes,
// 2: degrees per second), "%1.1f".
std::string SpeedToUnitText(double Speed, int& Unit);

// A round lamp.
class TPadLamp : public QWidget {
    Q_OBJECT
public:
    explicit TPadLamp(QWidget* parent = nullptr);
    void SetRed(bool Red);
    bool IsRed() const { return red_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool red_ = false;
};

class TFormRaquetteJoyStick : public QWidget {
    Q_OBJECT
public:
    // The source is the controller polled; none: the process-wide factory's.
    explicit TFormRaquetteJoyStick(QWidget* parent = nullptr, std::unique_ptr<TJoystickSource> Source = nullptr);
    ~TFormRaquetteJoyStick() override;

    void SetOnAxis_1_Move(TEventAxisMoveStop e) { FOnAxis_1_Move = std::move(e); }
    void SetOnAxis_2_Move(TEventAxisMoveStop e) { FOnAxis_2_Move = std::move(e); }

    // Polling acts only while set.
    bool EnableAction = false;

    // One poll (the timer's tick).
    void TimerRaquetteTimer();
    void ButtonApplyClick();
    void ButtonSpeedsClick();
    void ShowSpeedPreset();
    // Sends the stop of every axis the pad drives and puts its lamps out.
    void StopDrivenAxes();

    int IndexCurrentVitesse = 1;
    double CurrentSpeed = 0;
    bool NS_Mode = true, EO_Mode = true;
    bool NSpressed = false, EOpressed = false;
    bool RaPressed = false, DecPressed = false;
    std::uint16_t Mid = 0, Pid = 0;

    TPadLamp *ShapeTop, *ShapeLeft, *ShapeRight, *ShapeBottom, *ShapeNS, *ShapeEO;
    QLabel* LabelVitesse;
    QPushButton *ButtonSpeeds, *ButtonApply;
    QWidget* PanelSpeeds;
    std::array<TNumberEdit*, 4> EditSpeeds{};
    std::array<QComboBox*, 4> ComboUnits{};
    QTimer* TimerRaquette;

private:
    enum class Family { None, A, B };
    Family PadFamily() const;
    void SelectSpeed(int Index);
    void RefreshSpeedLabel();
    void ReverseOnRelease(const TJoystickState& s);
    // Axis 1: +1 plus direction, -1 minus, 0 released, anything else no change.
    void DriveAxis1(int Direction);
    void DriveAxis2(int Direction);
    void Fire(const TEventAxisMoveStop& e, bool Rotate, double Speed);
    void PadLog(const std::string& Text);

    std::unique_ptr<TJoystickSource> FSource;
    TEventAxisMoveStop FOnAxis_1_Move, FOnAxis_2_Move;
};

}  // namespace zarvik
