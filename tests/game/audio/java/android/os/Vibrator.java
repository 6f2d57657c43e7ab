package android.os;

import java.util.Arrays;
import stackwood.test.Calls;

// Stands in for the vibrator service: records each call, and can be told to fail the way a
// phone does (a missing permission) or with a null dereference of its own.
public class Vibrator {
  // null: no failure; "state": IllegalStateException; "null": a NullPointerException.
  public static String failWith = null;

  private static String missing = null;

  private void record(String call) {
    Calls.add(call);
    if ("state".equals(failWith)) {
      throw new IllegalStateException("vibrator needs the VIBRATE permission");
    }
    if ("null".equals(failWith)) {
      Calls.add("length " + missing.length());
    }
  }

  public void vibrate(long milliseconds) {
    record("vibrate(" + milliseconds + ")");
  }

  public void vibrate(long[] pattern, int repeat) {
    record("vibrate(" + Arrays.toString(pattern) + ", " + repeat + ")");
  }

  public void vibrate(VibrationEffect effect) {
    record("vibrate(" + effect + ")");
  }

  public void cancel() {
    record("cancel()");
  }
}
