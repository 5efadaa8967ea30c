import { describe, expect, it } from 'vitest';
import { checkFence, haversineMeters } from './geoDistance';

const PIN = { lat: 12.9716, lng: 77.5946 };
/** A point `metres` due north of the pin (one degree of latitude is 6371000·π/180 m). */
const north = (metres: number) => ({
  lat: PIN.lat + (metres / (6371000 * Math.PI)) * 180,
  lng: PIN.lng,
});

describe('haversineMeters', () => {
  it('measures known distances', () => {
    expect(haversineMeters(PIN, PIN)).toBe(0);
    expect(haversineMeters(PIN, north(1000))).toBeCloseTo(1000, 6);
    // Bengaluru to Chennai, about 290 km.
    expect(haversineMeters(PIN, { lat: 13.0827, lng: 80.2707 }) / 1000).toBeCloseTo(290.2, 0);
  });
});

describe('checkFence', () => {
  it.each([
    ['inside', 20, 150, true],
    ['at exactly the radius', 150, 150, true],
    ['one metre outside', 151, 150, false],
    ['far away', 5000, 150, false],
    ['inside a wide radius', 900, 1000, true],
  ])('%s', (_name, metres, radius, inRange) => {
    const result = checkFence(north(metres), PIN, radius);
    expect(result.inRange).toBe(inRange);
    expect(result.distance).toBeCloseTo(metres, 6);
  });

  it('lets every position in, with no distance, when the clinic has no pin', () => {
    expect(checkFence(north(10_000_000), null, 150)).toEqual({ inRange: true, distance: null });
  });
});
