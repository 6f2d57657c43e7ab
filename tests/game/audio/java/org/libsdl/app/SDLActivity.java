package org.libsdl.app;

import android.os.Vibrator;
import stackwood.test.Calls;

// Stands in for SDL's activity: the running activity sits in its static field, and it hands
// out the vibrator service, or nothing on a device without one.
public class SDLActivity {
  protected static SDLActivity mSingleton;

  private final Vibrator vibrator;

  private SDLActivity(boolean withVibrator) {
    vibrator = withVibrator ? new Vibrator() : null;
  }

  public static void start(boolean withVibrator) {
    mSingleton = new SDLActivity(withVibrator);
  }

  public Object getSystemService(String name) {
    Calls.add("getSystemService(" + name + ")");
    return "vibrator".equals(name) ? vibrator : null;
  }
}
