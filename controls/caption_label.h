#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QLabel>
class QWidget;

// Where a control's caption sits.
enum TLabelPosition { lpAbove = 0, lpBelow = 1, lpLeft = 2, lpRight = 3 };

// The caption label that travels with a control: a label on the control's parent, placed
// beside the control and following its moves, resizes, visibility, enabled state and
// parent. The first non-empty caption creates the label; the empty caption destroys it.
class CaptionLabel : public QObject {
  Q_OBJECT
public:
  explicit CaptionLabel(QWidget *control);
  ~CaptionLabel() override;

  QString caption() const { return caption_; }
  void setCaption(const QString &caption);
  TLabelPosition labelPosition() const { return position_; }
  void setLabelPosition(TLabelPosition position);
  int labelSpacing() const { return spacing_; }
  void setLabelSpacing(int spacing);

  // The label while a caption is set, else null.
  QLabel *label() const { return label_; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void place();
  void followParent();
  void syncVisibility();

  QWidget *control_;
  QPointer<QLabel> label_;
  QString caption_;
  TLabelPosition position_ = lpAbove;
  int spacing_ = 3;
};

// Declares the three caption properties of a control that owns a CaptionLabel member
// named caption_ (moc sees the Q_PROPERTY lines written out in each class).
#define HLASATEL_CAPTION_ACCESSORS                                                                 \
  QString Caption() const { return caption_.caption(); }                                           \
  void setCaption(const QString &caption) { caption_.setCaption(caption); }                        \
  TLabelPosition LabelPosition() const { return caption_.labelPosition(); }                        \
  void setLabelPosition(TLabelPosition position) { caption_.setLabelPosition(position); }          \
  int LabelSpacing() const { return caption_.labelSpacing(); }                                     \
  void setLabelSpacing(int spacing) { caption_.setLabelSpacing(spacing); }                         \
  QLabel *captionLabel() const { return caption_.label(); }
