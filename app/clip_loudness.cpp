/*
 * Keeps each voice clip's measured loudness in a column of tsnd and measures a clip by decoding
 * it. Read gives nothing until the column is seen, while Write adds the column if absent before
 * updating the row.
 */
#include "app/clip_loudness.h"

#include "audio/loudness.h"
#include "audio/mp3_in.h"
#include "data/ado_connection_x.h"

#include <QIODevice>

bool ClipLoudnessColumn::HasColumn() {
  if (!hasColumn_) {
    // The WHERE 1 = 0 query returns no rows, only the column list; while the column is absent,
    // this probe runs again at every call.
    const ResultSet result = connection_.query(QStringLiteral("SELECT * FROM tsnd WHERE 1 = 0"));
    for (const FieldDef &field : result.fields)
      if (field.name.compare(Column, Qt::CaseInsensitive) == 0)
        hasColumn_ = true;
  }
  return hasColumn_;
}

std::optional<double> ClipLoudnessColumn::Read(qint64 sndId) {
  if (!HasColumn())
    return std::nullopt;
  const ResultSet result = connection_.query(
      QStringLiteral("SELECT ") + Column + QStringLiteral(" FROM tsnd WHERE snd_id = ?"), {sndId});
  // No row, an empty row or a NULL value all give nullopt, which makes the caller measure the
  // clip.
  if (result.rows.empty() || result.rows[0].empty() || result.rows[0][0].isNull())
    return std::nullopt;
  return result.rows[0][0].toDouble();
}

void ClipLoudnessColumn::Write(qint64 sndId, double lufs) {
  if (!HasColumn()) {
    connection_.execute(QStringLiteral("ALTER TABLE tsnd ADD COLUMN ") + Column +
                        QStringLiteral(" DOUBLE NULL"));
    hasColumn_ = true;
  }
  connection_.execute(QStringLiteral("UPDATE tsnd SET ") + Column +
                          QStringLiteral(" = ? WHERE snd_id = ?"),
                      {lufs, sndId});
}

double MeasureClipLoudness(QIODevice &clip) {
  TMP3In decoder;
  decoder.SetFileName(QStringLiteral(" "));
  decoder.AttachStream(&clip);
  // The decoder gives 16-bit sound for every clip it can read, and its empty 8-bit input
  // for data it cannot.
  if (decoder.InBitsPerSample() != 16)
    return SilentLufs;
  return MeasureLoudness(decoder);
}
