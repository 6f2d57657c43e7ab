package android.os;

import java.util.Arrays;
import stackwood.test.Calls;

// Stands in for the effect factory of API level 26: records each effect made; an effect shows
// how it was made.
public final class VibrationEffect {
  private final String description;

  private VibrationEffect(String description) {
    this.description = description;
  }

  public static VibrationEffect createOneShot(long milliseconds, int amplitude) {
    return made("oneShot(" + milliseconds + ", " + amplitude + ")");
  }

  public static VibrationEffect createWaveform(long[] timings, int[] amplitudes, int repeat) {
    return made("waveform(" + Arrays.toString(timings) + ", " + Arrays.toString(amplitudes)
        + ", " + repeat + ")");
  }

  public static VibrationEffect createWaveform(long[] timings, int repeat) {
    return made("waveform(" + Arrays.toString(timings) + ", " + repeat + ")");
  }

  private static VibrationEffect made(String description) {
    Calls.add("create " + description);
    return new VibrationEffect(description);
  }

  @Override
  public String toString() {
    return description;
  }
}
