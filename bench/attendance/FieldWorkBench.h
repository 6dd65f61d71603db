#pragma once

// The goal lines of the field-work benchmarks, printed once they have run.
void reportFieldWorkGoals();
