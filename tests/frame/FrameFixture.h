#pragma once
#include "data/DbConnection.h"
#include "data/ResultTable.h"

#include <QString>

namespace zel::test {

// Scratch database "frame_test" on the private server: items for the grid, documents
// and their lines for the document window. Rebuilt from scratch by loadFrameFixture().
void loadFrameFixture();
DbConnection &frameConnection();
ResultTable frameQuery(const QString &sql);

}  // namespace zel::test
