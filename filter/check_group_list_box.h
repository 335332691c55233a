#pragma once

#include "controls/check_box_x.h"
#include "controls/check_list_box_x.h"
#include "filter/ado_filler_x.h"
#include "filter/filter_state.h"

// A check list whose entries carry ids (StringValues, parallel to the entries) and that
// fills itself through its ADOFiller. Click is raised when an entry's mark changes.
class TFilterCheckList : public TCheckListBoxX {
  Q_OBJECT
  Q_PROPERTY(QStringList StringValues READ StringValues)
  Q_PROPERTY(bool Filled READ Filled)

public:
  explicit TFilterCheckList(QWidget *parent = nullptr);

  const QStringList &StringValues() const { return values_; }
  bool Filled() const { return filled_; }
  TADOFillerX &ADOFiller() { return filler_; }

  // Replaces the entries by texts and their ids (paired by position); no entry marked.
  void setValues(const QStringList &texts, const QStringList &ids);
  // Runs the filler and takes its rows; earlier marks are lost. Errors are thrown.
  void Fill();

  QList<bool> marks() const;
  void setMarks(const QList<bool> &marks);

signals:
  void Click();

private:
  QStringList values_;
  bool filled_ = false;
  TADOFillerX filler_;
};

// A group box with a tick in its caption holding one check list; ticking the box enables
// the list. Created unticked.
class TCheckGroupListBox : public TCheckGroupBoxX {
  Q_OBJECT
  Q_PROPERTY(QString FilterFieldName READ FilterFieldName WRITE setFilterFieldName)
  Q_PROPERTY(QString CheckedIdString READ CheckedIdString WRITE setCheckedIdString)

public:
  explicit TCheckGroupListBox(QWidget *parent = nullptr);

  TFilterCheckList *CheckListBox() const { return list_; }
  QString FilterFieldName() const { return fieldName_; }
  void setFilterFieldName(const QString &name) { fieldName_ = name; }

  // The marked ids as comma text; empty unless the box is ticked and enabled.
  QString CheckedIdString() const;
  // Marks the entries of the ids of a comma text (others unmarked, unknown ids ignored).
  void setCheckedIdString(const QString &ids);

  // The box as the conditions see it, and back (tick and marks only).
  ListChoice choice() const;
  void showChoice(const ListChoice &choice);

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  TFilterCheckList *list_;
  QString fieldName_;
};
