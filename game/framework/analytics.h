#pragma once

// The analytics service the match controller starts. This build keeps it local: it records
// that it started, once, and sends nothing anywhere.
class Analytics {
 public:
  static void Start();
  static bool started();
};
