#pragma once

#include "controls/caption_label.h"
#include "controls/input_extras.h"

#include <QComboBox>
#include <QStringList>

// The in-house combo box: a travelling caption, Enter-as-Tab, a hint text, colours by
// enabled state and a list of values parallel to its entries. It is editable, as the
// framework's combo box is by default.
class TComboBoxX : public QComboBox {
  Q_OBJECT
  Q_PROPERTY(QString Text READ Text WRITE setText)
  Q_PROPERTY(int ItemIndex READ currentIndex WRITE setCurrentIndex)
  Q_PROPERTY(int SelectedIntValue READ SelectedIntValue WRITE setSelectedIntValue)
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
  Q_PROPERTY(QStringList StringValues READ StringValues WRITE setStringValues)
  Q_PROPERTY(int DropDownWidth READ DropDownWidth WRITE setDropDownWidth)

public:
  explicit TComboBoxX(QWidget *parent = nullptr);

  HLASATEL_CAPTION_ACCESSORS
  HLASATEL_INPUT_ACCESSORS

  QString Text() const { return currentText(); }
  // Selects the entry with exactly this text, or else puts the text into the edit field.
  void setText(const QString &text);

  QStringList StringValues() const { return stringValues_; }
  void setStringValues(const QStringList &values) { stringValues_ = values; }
  // The value of the selected entry as an integer; 0 when nothing is selected, the entry
  // has no value or the value is not a number.
  int SelectedIntValue() const;
  // Selects the first entry whose value is the number's decimal text, else the first
  // entry; an empty StringValues leaves the selection alone.
  void setSelectedIntValue(int value);

  int DropDownWidth() const { return dropDownWidth_; }
  void setDropDownWidth(int width);

  // Kept for the forms that fill them; the combo box itself never reads them.
  QStringList StringValues2;
  QStringList CustVals;

  // Called by the edit field for its keys, so that typing there follows the same rules.
  bool handleKey(QKeyEvent *event);

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void changeEvent(QEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void showPopup() override;

private:
  friend class ComboEditField;
  CaptionLabel caption_{this};
  InputExtras extras_{this, {QPalette::Base, QPalette::Button}};
  QStringList stringValues_;
  int dropDownWidth_ = 0;
};
