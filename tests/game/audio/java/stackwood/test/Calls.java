package stackwood.test;

import java.util.ArrayList;
import java.util.List;

// Every call that reaches the stand-ins, in order, for the bridge tests to read back.
public final class Calls {
  private static final List<String> log = new ArrayList<>();

  private Calls() {}

  public static synchronized void add(String call) {
    log.add(call);
  }

  // The calls since the last take, one a line, and forgets them.
  public static synchronized String take() {
    String all = String.join("\n", log);
    log.clear();
    return all;
  }
}
