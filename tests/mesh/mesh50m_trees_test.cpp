#include <gtest/gtest.h>

#include "convert/mesh/mesh50m_trees.h"
#include "platform/cp932.h"

namespace grivlet {
namespace {

MeshSheet sheet(int code, const char* name) {
    MeshSheet e;
    e.code = code;
    e.name = J(name);
    return e;
}

std::vector<std::string> labels(const std::vector<Mesh50mTrees::Node>& tree) {
    std::vector<std::string> out;
    for (const auto& root : tree) {
        out.push_back(cp932_to_utf8(root.label));
        for (const auto& c : root.children) out.push_back("  " + cp932_to_utf8(c.label));
    }
    return out;
}

class Trees : public ::testing::Test {
protected:
    void SetUp() override {
        // Table order as a list file may give it: not sorted.
        trees.fill({sheet(533946, "東京西"), sheet(533945, "東京"), sheet(523900, "横須賀"),
                    sheet(999901, "どこか")});
    }
    Mesh50mTrees trees;
};

TEST_F(Trees, FillMakesSortedFirstOrderNodes) {
    EXPECT_EQ(labels(trees.left()),
              (std::vector<std::string>{"5239 横須賀", "  523900 横須賀", "5339 東京",
                                        "  533945 東京", "  533946 東京西",
                                        // A code missing from the name table: the code and a blank.
                                        "9999 ", "  999901 どこか"}));
    EXPECT_TRUE(trees.right().empty());
    EXPECT_EQ(trees.left()[1].children[0].data, 2);  // table index 1, plus 1
    EXPECT_EQ(trees.selected_count(), 0);
}

TEST_F(Trees, AddingASheetCreatesItsNodeAndEmptiesTheLeftOne) {
    ASSERT_TRUE(trees.add({0, 0}));  // 523900: its first-order node goes too
    EXPECT_EQ(labels(trees.right()), (std::vector<std::string>{"5239 横須賀", "  523900 横須賀"}));
    EXPECT_TRUE(trees.right()[0].expanded);
    EXPECT_EQ(trees.left().size(), 2u);
    ASSERT_TRUE(trees.add({0, 1}));  // 533946 under a new node 5339, roots kept sorted
    ASSERT_TRUE(trees.add({0, 0}));  // 533945 under the same node, children sorted
    EXPECT_EQ(labels(trees.right()),
              (std::vector<std::string>{"5239 横須賀", "  523900 横須賀", "5339 東京",
                                        "  533945 東京", "  533946 東京西"}));
    EXPECT_EQ(trees.selected_count(), 3);
    EXPECT_EQ(trees.selected_indexes(), (std::vector<int>{2, 1, 0}));
    EXPECT_FALSE(trees.add({5, -1}));
    EXPECT_FALSE(trees.add({0, 7}));
}

TEST_F(Trees, FirstOrderNodeMovesAllItsSheetsAndBack) {
    ASSERT_TRUE(trees.add({1, -1}));
    EXPECT_EQ(trees.selected_indexes(), (std::vector<int>{1, 0}));
    EXPECT_EQ(trees.left().size(), 2u);
    ASSERT_TRUE(trees.remove({0, 1}));  // 533946 back to the left
    EXPECT_EQ(trees.selected_indexes(), (std::vector<int>{1}));
    EXPECT_EQ(labels(trees.left())[2], "5339 東京");
    EXPECT_EQ(labels(trees.left())[3], "  533946 東京西");
}

TEST(TreesFill, NodeStartsWheneverTheFirstOrderCodeChanges) {
    // Table order 5339, 5239, 5339: the left tree gets two nodes labelled 5339;
    // on the right their sheets meet under one node.
    Mesh50mTrees t;
    t.fill({sheet(533945, "a"), sheet(523900, "b"), sheet(533946, "c")});
    EXPECT_EQ(labels(t.left()), (std::vector<std::string>{"5239 横須賀", "  523900 b", "5339 東京",
                                                          "  533945 a", "5339 東京", "  533946 c"}));
    t.add_all();
    EXPECT_EQ(labels(t.right()), (std::vector<std::string>{"5239 横須賀", "  523900 b", "5339 東京",
                                                           "  533945 a", "  533946 c"}));
}

TEST_F(Trees, AllAndNothing) {
    trees.add_all();
    EXPECT_TRUE(trees.left().empty());
    EXPECT_EQ(trees.selected_count(), 4);
    EXPECT_EQ(trees.selected_indexes(), (std::vector<int>{2, 1, 0, 3}));
    trees.remove_all();
    EXPECT_TRUE(trees.right().empty());
    EXPECT_EQ(labels(trees.left()).size(), 7u);
    EXPECT_EQ(labels(trees.left())[0], "5239 横須賀");
}

}  // namespace
}  // namespace grivlet
