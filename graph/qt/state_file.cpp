/*
 * Rewrites the file only for changed text, dropping errors silently.
 */
#include "graph/qt/state_file.h"

#include <QSaveFile>

namespace graph {

void StateFile::Write(const std::string& text) {
  if (text == last_) return;
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(text.data(), static_cast<qint64>(text.size()));
  // After a failed commit last_ stays, so the same text is tried again.
  if (file.commit()) last_ = text;
}

}  // namespace graph
