#pragma once
#include <QString>
#include <QWidget>
#include <vector>

namespace qb {

// The step strip on the left of every wizard page: one box per step of the
// wizard, each with its caption and a comment of one or more lines, the
// current step marked. It only shows; it takes no input.
class TStepStrip : public QWidget {
  Q_OBJECT
public:
  struct TStep {
    QString Caption;
    QString Comment;
  };

  explicit TStepStrip(QWidget* parent = nullptr);

  void Clear();
  void AddStep(const QString& caption, const QString& comment);
  // The marked step; -1 marks none.
  void SetCurrent(int index);

  const std::vector<TStep>& Steps() const { return steps_; }
  int Current() const { return current_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void UpdateDescription();
  int BoxHeight(const TStep& step) const;

  std::vector<TStep> steps_;
  int current_ = -1;
};

}  // namespace qb
