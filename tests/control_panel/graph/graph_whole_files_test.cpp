// The graph's files, data text and images alike, are written whole or not at
// all: a write that fails part-way (the file-size limit of the process stands
// in for a full disk) leaves the earlier file as it was and no temporary file
// beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

#include "control_panel/graph/graph_data_file.h"
#include "control_panel/graph/graph_outputs.h"
#include "tests/support/file_size_limit.h"

namespace zarvik {
namespace {

QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

TEST(GraphWholeFiles, AWriteThatFailsPartWayLeavesTheEarlierFileAndNoTemporary) {
    Tgraphex g;
    for (int p = 1; p <= 400; ++p) {
        g.SetValeurSerieX(p, p * 0.1);
        g.SetValeurSerieY(1, p, std::sin(p * 0.05) * 100);
    }
    g.Titre = "Whole";
    const struct {
        const char* name;
        std::function<bool(const std::string&, std::string&)> save;
    } savers[] = {
        {"data.txt", [&](const std::string& path, std::string& error) { return SaveGraphDataFile(g, path, error); }},
        {"image.bmp",
         [&](const std::string& path, std::string& error) {
             return SaveOutputTOGraphicFile(g, path, 700, 500, 1, error);
         }},
    };
    for (const auto& s : savers) {
        SCOPED_TRACE(s.name);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(s.name);
        {
            QFile earlier(path);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier\r\n");
        }
        std::string error;
        bool saved = true;
        {
            FileSizeLimit limit(1024);
            ASSERT_TRUE(limit.ok());
            saved = s.save(path.toStdString(), error);
        }
        EXPECT_FALSE(saved);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(Contents(path), QByteArray("earlier\r\n"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{s.name});

        error.clear();
        ASSERT_TRUE(s.save(path.toStdString(), error)) << error;
        EXPECT_GT(Contents(path).size(), 1024);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{s.name});
    }
}

}  // namespace
}  // namespace zarvik
