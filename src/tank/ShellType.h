#pragma once

// Kind of a shell: armour-piercing or high explosive.
enum class ShellType : int { AP = 0, HE = 1 };
