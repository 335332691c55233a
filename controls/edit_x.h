#pragma once

#include "controls/caption_label.h"
#include "controls/input_extras.h"

#include <QLineEdit>

class QPushButton;

// Which characters TEditX lets the operator type.
enum TPermission {
  pmNone = 0,
  NoWrite = 1,
  OnlyNumbers = 2,
  OnlyHex = 3,
  WithoutNumbers = 4,
  OnlyInteger = 5
};
// Whether the embedded button follows the edit's read-only state or its own BtnEnabled.
enum TBtnControl { bcReadOnly = 0, bcSelf = 1 };

// The in-house edit box: a travelling caption, Enter-as-Tab, a hint text, colours by enabled
// state, a key filter and an optional push button embedded at its right end.
class TEditX : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString Text READ text WRITE setText)
  Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
  Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE setLabelSpacing)
  Q_PROPERTY(bool TabOnEnter READ TabOnEnter WRITE setTabOnEnter)
  Q_PROPERTY(QWidget *NextFocus READ NextFocus WRITE setNextFocus)
  Q_PROPERTY(QChar Separator READ Separator WRITE setSeparator)
  Q_PROPERTY(QColor Color READ Color WRITE setColor)
  Q_PROPERTY(QColor ColorDis READ ColorDis WRITE setColorDis)
  Q_PROPERTY(QString InsideHelpText READ InsideHelpText WRITE setInsideHelpText)
  Q_PROPERTY(bool InsideHelpActive READ InsideHelpActive WRITE setInsideHelpActive)
  Q_PROPERTY(QFont InsideHelpFont READ InsideHelpFont WRITE setInsideHelpFont)
  Q_PROPERTY(bool HasButton READ HasButton WRITE setHasButton)
  Q_PROPERTY(QString BtnCaption READ BtnCaption WRITE setBtnCaption)
  Q_PROPERTY(int ButtonWidth READ ButtonWidth WRITE setButtonWidth)
  Q_PROPERTY(bool BtnEnabled READ BtnEnabled WRITE setBtnEnabled)
  Q_PROPERTY(int Permission READ Permission WRITE setPermission)
  Q_PROPERTY(bool CRLFinput READ CRLFinput WRITE setCRLFinput)
  Q_PROPERTY(double ValDouble READ ValDouble WRITE setValDouble)

public:
  explicit TEditX(QWidget *parent = nullptr);

  HLASATEL_CAPTION_ACCESSORS
  HLASATEL_INPUT_ACCESSORS

  bool HasButton() const { return hasButton_; }
  void setHasButton(bool on);
  QString BtnCaption() const;
  void setBtnCaption(const QString &caption);
  int ButtonWidth() const { return buttonWidth_; }
  void setButtonWidth(int width);
  bool BtnEnabled() const { return btnEnabled_; }
  void setBtnEnabled(bool on);
  TBtnControl BtnControl() const { return btnControl_; }
  void setBtnControl(TBtnControl control);
  int Permission() const { return permission_; }
  void setPermission(int permission) { permission_ = TPermission(permission); }
  bool CRLFinput() const { return crlfInput_; }
  void setCRLFinput(bool on) { crlfInput_ = on; }
  // The text as a number ("," or "." as the decimal separator), 0 when it is none.
  double ValDouble() const;
  // Sets the text to the number's shortest decimal form.
  void setValDouble(double value);

  // Whether the typed character passes the Permission filter in the current text.
  bool permits(QChar typed) const;
  QPushButton *button() const { return button_; }

signals:
  // The embedded button was clicked (OnButtonClick).
  void ButtonClick();

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void changeEvent(QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;

private:
  void layoutButton();
  void updateButtonState();

  CaptionLabel caption_{this};
  InputExtras extras_{this, {QPalette::Base}};
  QPushButton *button_;
  bool hasButton_ = false;
  int buttonWidth_ = 19;
  bool btnEnabled_ = true;
  TBtnControl btnControl_ = bcReadOnly;
  TPermission permission_ = pmNone;
  bool crlfInput_ = false;
};
