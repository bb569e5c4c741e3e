// Progress logs for the differential tests, and the shell pipeline that the
// monitor's reader replaces, run with tac in place of "tail -r" and a
// byte-wise locale.
#pragma once

#include <random>
#include <string>

namespace vx::test {

// Whether tac, sed, grep and awk are there to run the pipeline.
bool pipelineToolsPresent();
std::string pipelineOutput(const std::string& logPath);

// A log made of the pieces the real ones are made of, and of near misses;
// without NUL bytes, which make grep take the input as binary.
std::string generatedLog(std::mt19937& random);

}  // namespace vx::test
