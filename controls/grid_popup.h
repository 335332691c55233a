#pragma once

#include <QMenu>
#include <QStringList>

class TDBGridX;

// The grid's title pop-up menu: showing and hiding columns and anchoring them, working on
// the grid's column layout text taken when the menu is built.
class TDBGridPopup : public QMenu {
  Q_OBJECT
public:
  explicit TDBGridPopup(TDBGridX *grid);

  // Builds the menu for the column bound to fieldName and shows it at the screen position.
  void PopupAt(const QPoint &globalPos, const QString &fieldName);
  void Build(const QString &fieldName);

  QString fieldName() const { return fieldName_; }
  QStringList layout() const { return layout_; }

private:
  // Flips a "1"/"0" value of the layout and applies the whole layout to the grid.
  void flip(const QString &name);
  QString value(const QString &name) const;

  TDBGridX *grid_;
  QString fieldName_;
  QStringList layout_;
};
