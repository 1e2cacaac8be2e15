// The arrows between the source files: every #include of the project's own
// headers points to the same folder or to a folder of a lower layer (the
// door kit at the ground, the programs on top), and no chain of includes
// among the files leads back to where it started. A header and its .cpp
// count as one file here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders and their layers, from layers.txt (which CMake reads too):
// lines of layer, folder and library; # begins a comment line.
std::map<std::string, int> ReadLayers(const fs::path& root) {
  std::map<std::string, int> layers;
  std::ifstream in(root / "layers.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int layer = -1;
    std::string folder;
    if (fields >> layer >> folder) layers[folder] = layer;
  }
  return layers;
}

const std::map<std::string, int> kLayers = ReadLayers(PAIRLOOM_SOURCE_DIR);

using Graph = std::map<std::string, std::set<std::string>>;

// "folder/name" for a file, without its extension.
std::string NodeOf(const std::string& folder, const fs::path& file) {
  return folder + "/" + file.stem().string();
}

// The project's own includes of every file under the layered folders.
Graph IncludeGraph(const fs::path& root) {
  Graph graph;
  for (const auto& [folder, layer] : kLayers) {
    for (const auto& entry : fs::directory_iterator(root / folder)) {
      const fs::path& file = entry.path();
      if (file.extension() != ".h" && file.extension() != ".cpp") continue;
      const std::string node = NodeOf(folder, file);
      graph[node];
      std::ifstream in(file);
      std::string line;
      while (std::getline(in, line)) {
        if (line.rfind("#include \"", 0) != 0) continue;
        const std::string target = line.substr(10, line.find('"', 10) - 10);
        const fs::path target_path(target);
        const std::string target_node =
            target_path.parent_path().string() + "/" + target_path.stem().string();
        if (target_node != node) graph[node].insert(target_node);
      }
    }
  }
  return graph;
}

std::string FolderOf(const std::string& node) { return node.substr(0, node.find('/')); }

// A cycle of the graph as "a -> b -> a", or "" when there is none.
std::string FindCycle(const Graph& graph) {
  enum class Mark { kNew, kOnPath, kDone };
  std::map<std::string, Mark> marks;
  std::vector<std::string> path;
  std::string cycle;
  auto visit = [&](auto&& self, const std::string& node) -> bool {
    marks[node] = Mark::kOnPath;
    path.push_back(node);
    const auto edges = graph.find(node);
    if (edges != graph.end()) {
      for (const std::string& next : edges->second) {
        if (marks[next] == Mark::kOnPath) {
          for (auto at = std::find(path.begin(), path.end(), next); at != path.end(); ++at) {
            cycle += *at + " -> ";
          }
          cycle += next;
          return true;
        }
        if (marks[next] == Mark::kNew && self(self, next)) return true;
      }
    }
    path.pop_back();
    marks[node] = Mark::kDone;
    return false;
  };
  for (const auto& [node, edges] : graph) {
    if (marks[node] == Mark::kNew && visit(visit, node)) break;
  }
  return cycle;
}

TEST(IncludeArrowsTest, FindCycleSeesACycleAndOnlyACycle) {
  const struct {
    Graph graph;
    std::string cycle;
  } cases[] = {
      {{{"a/x", {"a/y"}}, {"a/y", {"b/z"}}, {"b/z", {}}}, ""},
      {{{"a/x", {"a/y", "b/z"}}, {"a/y", {"b/z"}}, {"b/z", {}}}, ""},
      {{{"a/x", {"a/y"}}, {"a/y", {"a/x"}}}, "a/x -> a/y -> a/x"},
      {{{"a/w", {"a/x"}}, {"a/x", {"a/y"}}, {"a/y", {"a/z"}}, {"a/z", {"a/x"}}},
       "a/x -> a/y -> a/z -> a/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(FindCycle(c.graph), c.cycle);
}

TEST(IncludeArrowsTest, EveryIncludePointsToTheSameOrALowerLayer) {
  const Graph graph = IncludeGraph(PAIRLOOM_SOURCE_DIR);
  ASSERT_GT(graph.size(), 30u) << "the source tree was not found";
  for (const auto& [node, targets] : graph) {
    const int layer = kLayers.at(FolderOf(node));
    for (const std::string& target : targets) {
      const auto target_layer = kLayers.find(FolderOf(target));
      ASSERT_NE(target_layer, kLayers.end()) << node << " includes " << target;
      EXPECT_TRUE(FolderOf(target) == FolderOf(node) || target_layer->second < layer)
          << node << " includes " << target << ", which is not below it";
    }
  }
}

TEST(IncludeArrowsTest, NoChainOfIncludesLeadsBack) {
  EXPECT_EQ(FindCycle(IncludeGraph(PAIRLOOM_SOURCE_DIR)), "");
}

}  // namespace
