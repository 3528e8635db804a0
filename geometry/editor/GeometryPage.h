#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

// The geometry library's page: shows the picture its owner draws off-screen and
// asks for a new one whenever its size changes. It holds no drawing of its own.
class GeometryPage final : public QWidget {
  public:
    explicit GeometryPage(std::function<void()> onResized);

    // The off-screen picture, kept at the page's size.
    QImage &Picture() { return picture; }

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    std::function<void()> onResized;
    QImage picture;
};
