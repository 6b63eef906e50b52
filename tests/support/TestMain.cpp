#include <gtest/gtest.h>

#include <clocale>
#include <iostream>
#include <string>

#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/Resources.h"

namespace {

// The assets root and the data folder belong to the whole process: a test that leaves either
// changed breaks whichever test runs after it in the same process (a whole binary, shuffled or
// not). Each test must put back what it set (support/AssetsRoot.h, support/TempDir.h); one that
// does not is named here, the process fails, and the state is put back for the tests after it.
class ProcessStateCheck : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        root_ = engine::Resources::Root();
        data_ = engine::PersistentDataPath();
    }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        if (engine::Resources::Root() != root_) {
            std::cerr << "[ LEAKED   ] " << name << " left the assets root at \"" << engine::Resources::Root()
                      << "\" (it was \"" << root_ << "\")\n";
            engine::Resources::SetRoot(root_);
            leaked_ = true;
        }
        if (engine::PersistentDataPath() != data_) {
            std::cerr << "[ LEAKED   ] " << name << " left the data folder at \""
                      << engine::PersistentDataPath() << "\" (it was \"" << data_ << "\")\n";
            engine::SetPersistentDataPath(data_);
            engine::Preferences::Reload();
            leaked_ = true;
        }
    }
    bool leaked() const { return leaked_; }

private:
    std::string root_, data_;
    bool leaked_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    // Tests pick their locale explicitly; start from the neutral one.
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    auto* check = new ProcessStateCheck;  // owned by the listener list
    ::testing::UnitTest::GetInstance()->listeners().Append(check);
    const int result = RUN_ALL_TESTS();
    return result != 0 ? result : check->leaked() ? 1 : 0;
}
