#pragma once

#include <QTimer>
#include <QWidget>

namespace zv {

// The small animation that plays while a search runs: 23 frames of a magnifying glass
// sweeping over a list, 7 frames a second, looping until stopped.
class SysAnimate32 : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 48;
    static constexpr int kHeight = 50;
    static constexpr int kFrames = 23;
    static constexpr int kFrameMilliseconds = 142; // 7 frames a second

    explicit SysAnimate32(QWidget* parent = nullptr);

    // Plays from the first frame, for ever.
    void pPlay();
    // Stops, leaving the current frame shown.
    void pStop();
    int Frame() const { return frame_; }
    bool Playing() const { return timer_.isActive(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QTimer timer_;
    int frame_ = 0;
};

} // namespace zv
