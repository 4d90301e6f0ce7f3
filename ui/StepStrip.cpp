/*
 * Paints a fixed-width column of step boxes that is shown but never takes input. AddStep appends a
 * step and Clear empties the list, and SetCurrent highlights one step. Each change rebuilds the
 * accessible description and repaints; changes to the list also update the geometry. BoxHeight is
 * shared by sizeHint and paintEvent, so the space asked of the layout matches what is drawn.
 */
#include "ui/StepStrip.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace qb {

namespace {
constexpr int kStripWidth = 137;
constexpr int kMargin = 8;
constexpr int kPadding = 6;
constexpr int kGap = 8;
}  // namespace

TStepStrip::TStepStrip(QWidget* parent) : QWidget(parent) {
  setObjectName("wimg1");
  setFixedWidth(kStripWidth);
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName("Steps");
  // Display only: it never takes input.
  setEnabled(false);
}

void TStepStrip::Clear() {
  steps_.clear();
  current_ = -1;
  UpdateDescription();
  updateGeometry();
  update();
}

void TStepStrip::AddStep(const QString& caption, const QString& comment) {
  steps_.push_back({caption, comment});
  UpdateDescription();
  updateGeometry();
  update();
}

void TStepStrip::SetCurrent(int index) {
  // An index outside the list clears the highlight: with 3 steps, SetCurrent(3) gives -1. Box
  // heights do not change here, so no geometry update is needed.
  current_ = index >= 0 && index < static_cast<int>(steps_.size()) ? index : -1;
  UpdateDescription();
  update();
}

void TStepStrip::UpdateDescription() {
  QStringList parts;
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    // For example, this gives "1. Source, 2. Target (current)", numbered from 1 as the boxes are.
    QString text = QString::number(i + 1) + ". " + steps_[i].Caption;
    if (static_cast<int>(i) == current_) text += " (current)";
    parts << text;
  }
  setAccessibleDescription(parts.join(", "));
}

int TStepStrip::BoxHeight(const TStep& step) const {
  QFont bold = font();
  bold.setBold(true);
  // A comment has one line per newline plus one, so "a\nb" is 2 lines and an empty comment is 0.
  // The height is 2 × 6 padding, plus one bold line, plus the comment lines at the normal height.
  const int lines = step.Comment.isEmpty() ? 0 : static_cast<int>(step.Comment.count('\n')) + 1;
  return 2 * kPadding + QFontMetrics(bold).height() + lines * fontMetrics().height();
}

QSize TStepStrip::sizeHint() const {
  int height = kMargin;
  // Boxes of heights 30 and 45 give 8 + (30+8) + (45+8) + 8 = 107.
  for (const TStep& step : steps_) height += BoxHeight(step) + kGap;
  return {kStripWidth, height + kMargin};
}

// A minimum height of 0 lets the layout shrink the strip; boxes past its bottom are cut off.
QSize TStepStrip::minimumSizeHint() const { return {kStripWidth, 0}; }

void TStepStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette& colours = palette();
  painter.fillRect(rect(), QColor(0x2f, 0x4f, 0x6f));
  QFont bold = font();
  bold.setBold(true);
  const QColor text(Qt::white);
  const QColor dim(0xc8, 0xd4, 0xe0);
  int top = kMargin;
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    const TStep& step = steps_[i];
    const bool current = static_cast<int>(i) == current_;
    const int height = BoxHeight(step);
    const QRectF box(kMargin, top, width() - 2 * kMargin, height);
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    if (current) {
      painter.fillPath(path, colours.color(QPalette::Active, QPalette::Highlight));
      painter.setPen(QPen(Qt::white, 2));
    } else {
      painter.fillPath(path, QColor(0x3d, 0x63, 0x88));
      painter.setPen(QPen(QColor(0x5a, 0x80, 0xa5), 1));
    }
    painter.drawPath(path);
    const QRect inner = box.toRect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    painter.setFont(bold);
    painter.setPen(current ? text : dim);
    const QFontMetrics boldMetrics(bold);
    // The caption is elided at the right to the inner width, so long names never spill out of the
    // box.
    painter.drawText(QRect(inner.left(), inner.top(), inner.width(), boldMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     boldMetrics.elidedText(QString::number(i + 1) + ". " + step.Caption, Qt::ElideRight,
                                            inner.width()));
    painter.setFont(font());
    int lineTop = inner.top() + boldMetrics.height();
    if (!step.Comment.isEmpty()) {
      for (const QString& line : step.Comment.split('\n')) {
        painter.drawText(QRect(inner.left(), lineTop, inner.width(), fontMetrics().height()),
                         Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(line, Qt::ElideRight, inner.width()));
        lineTop += fontMetrics().height();
      }
    }
    // Advances by the same box height plus gap as sizeHint does.
    top += height + kGap;
  }
}

}  // namespace qb
